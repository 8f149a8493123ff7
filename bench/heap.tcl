# A large live heap (200000 records with string fields) kept while temporary strings churn.
proc main {} {
    set live {}
    for {set i 1} {$i <= 200000} {incr i} { lappend live [dict create id $i name "rec$i" tags {a b}] }
    set hits 0
    for {set round 1} {$round <= 10} {incr round} {
        for {set i 1} {$i <= 100000} {incr i} {
            set tmp "tmp$i:$round"
            if {[string length $tmp] > 10} { incr hits }
        }
    }
    set sum 0
    for {set i 0} {$i < 200000} {incr i 1000} {
        set r [lindex $live $i]
        set sum [expr {$sum + [dict get $r id] + [string length [dict get $r name]]}]
    }
    puts "$hits $sum"
}
main
