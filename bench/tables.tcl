# Table inserts and reads, by integer and by string key.
proc main {} {
    for {set i 1} {$i <= 2000000} {incr i} { dict set t $i $i }
    set sum 0
    for {set r 0} {$r < 3} {incr r} {
        for {set i 1} {$i <= 2000000} {incr i} { incr sum [dict get $t $i] }
    }
    for {set i 1} {$i <= 200000} {incr i} { dict set h "k$i" $i }
    for {set r 0} {$r < 5} {incr r} {
        for {set i 1} {$i <= 200000} {incr i 7} { incr sum [dict get $h "k$i"] }
    }
    puts $sum
}
main
