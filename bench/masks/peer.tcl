# Compile and match times of Tcl's regexp on the rows of `maskbench cases` (read from stdin):
# prints "name compile_us match_us result" per row, each the median of five timed runs.
fconfigure stdout -translation lf
fconfigure stdin -translation lf

proc median {script} {
    set runs {}
    for {set k 0} {$k < 6} {incr k} {
        set t [lindex [time {uplevel 1 $script} 1] 0]
        if {$k > 0} { lappend runs $t }
    }
    return [lindex [lsort -real $runs] 2]
}

proc row {name peer text count} {
    # Forty variants behind a two-digit literal, each made afresh so that no compiled form is
    # kept on it; forty outrun the interpreter's cache of recent patterns.
    set compiles 2000
    set c [median {
        for {set k 0} {$k < $compiles} {incr k} {
            regexp -about [format "^(?:%02d%s)" [expr {$k % 40}] $peer]
        }
    }]
    set re "^(?:$peer)"
    set result -1
    set m [median {
        for {set k 0} {$k < $count} {incr k} {
            set result [regexp -indices -- $re $text found]
        }
    }]
    set length [expr {$result ? [lindex $found 1] + 1 : -1}]
    puts [format "%s %.3f %.3f %d" $name [expr {double($c) / $compiles}] \
              [expr {double($m) / $count}] $length]
}

while {[gets stdin line] >= 0} {
    lassign [split $line "\t"] name ours peer text count
    row $name $peer $text $count
}
