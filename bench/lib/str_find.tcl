# string.gfind over words, plain string.find and pattern string.find with a capture.
set text [string repeat "alpha beta gamma delta epsilon " 60000]
set count 0
foreach w [regexp -all -inline {[A-Za-z]+} $text] { incr count }
set pos 0
set hits 0
while {1} {
    set s [string first "gamma" $text $pos]
    if {$s < 0} break
    incr hits
    set pos [expr {$s + 5}]
}
set pos 0
while {[regexp -start $pos -indices {(d[A-Za-z]+)} $text all c]} {
    incr hits [expr {[lindex $c 1] - [lindex $c 0] + 1}]
    set pos [expr {[lindex $all 1] + 1}]
}
puts "$count\t$hits"
