# Closures: lambdas made in a loop and applied, and a counter in an enclosing frame.
proc main {} {
    set total 0
    for {set i 1} {$i <= 1000000} {incr i} {
        set f [list {x n} {expr {$x + $n}}]
        incr total [apply $f 1 $i]
    }
    set count 0
    proc bump {} { upvar 1 count c; incr c }
    for {set i 0} {$i < 3000000} {incr i} { bump }
    puts "$total $count"
}
main
