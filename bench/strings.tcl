# String building: pieces joined at the end, and a growing string.
proc main {} {
    set parts {}
    for {set i 1} {$i <= 600000} {incr i} { lappend parts "item$i;" }
    set s [join $parts ""]
    set acc ""
    for {set i 0} {$i < 20000} {incr i} { set acc "${acc}x" }
    set n 0
    for {set i 1} {$i <= 600000} {incr i} { set k "key$i"; if {$k eq "key5"} { incr n } }
    puts "[string length $s] [string length $acc] $n"
}
main
