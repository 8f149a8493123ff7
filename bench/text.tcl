# Text processing: a text of 60000 lines split into lines and words, the words counted in a
# dictionary and sorted by count.
proc main {} {
    set syll {ka lo mi ne ru sa ti vo be du fi go ha je}
    set ns [llength $syll]
    set lines {}
    set a 1; set b 1; set c 1; set d 1
    for {set i 0} {$i < 60000} {incr i} {
        set line {}
        for {set j 1} {$j <= 10} {incr j} {
            incr a 3; if {$a > $ns} { incr a -$ns }
            incr b 5; if {$b > $ns} { incr b -$ns }
            if {$j == 1} { incr c; if {$c > $ns} { set c 1; incr d; if {$d > $ns} { set d 1 } } }
            lappend line "[lindex $syll [expr {$a - 1}]][lindex $syll [expr {$b - 1}]][lindex $syll [expr {$c - 1}]][lindex $syll [expr {$d - 1}]]"
        }
        lappend lines [join $line " "]
    }
    set text [join $lines "\n"]

    set counts [dict create]
    set nlines 0
    foreach line [split $text "\n"] {
        incr nlines
        foreach w [split $line " "] { dict incr counts $w }
    }
    set pairs {}
    dict for {w n} $counts { lappend pairs [list $w $n] }
    set lst [lsort -integer -decreasing -index 1 [lsort -index 0 $pairs]]
    set first [lindex $lst 0]
    puts "$nlines [llength $lst] [lindex $first 0] [lindex $first 1] [lindex [lindex $lst end] 0]"
}
main
