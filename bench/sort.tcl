# Sorting numbers, with the default order and with a comparison command.
proc cmpdesc {x y} { expr {$x > $y ? -1 : ($x < $y ? 1 : 0)} }
proc main {} {
    set seed 42
    set a {}
    for {set i 0} {$i < 200000} {incr i} {
        set seed [expr {($seed * 16807) % 2147483647}]
        lappend a $seed
    }
    set s [lsort -integer $a]
    set d [lsort -command cmpdesc $a]
    puts "[lindex $s 0] [lindex $s end] [lindex $d 0]"
}
main
