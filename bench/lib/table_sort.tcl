# table.sort of random numbers, with the default order and with a comparator.
expr {srand(42)}
set t {}
for {set i 0} {$i < 200000} {incr i} { lappend t [expr {int(rand() * 1000000) + 1}] }
set t [lsort -integer $t]
set u {}
for {set i 0} {$i < 100000} {incr i} { lappend u [expr {int(rand() * 1000000) + 1}] }
proc desc {a b} { expr {$a > $b ? -1 : ($b > $a ? 1 : 0)} }
set u [lsort -command desc $u]
puts "[expr {[lindex $t 0] <= [lindex $t end] ? "true" : "false"}]\t[expr {[lindex $u 0] >= [lindex $u end] ? "true" : "false"}]"
