# Numeric loops.
proc main {} {
    set s 0.0
    for {set i 1} {$i <= 10000000} {incr i} { set s [expr {$s + $i * 0.5 - 1}] }
    set j 0
    set t 0.0
    while {$j < 5000000} { incr j; set t [expr {$t + $j / 2.0}] }
    puts "$s $t"
}
main
