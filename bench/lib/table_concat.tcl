# table.insert, table.concat and table.remove on growing and shrinking arrays.
set total 0
for {set r 0} {$r < 20} {incr r} {
    set t {}
    for {set i 1} {$i <= 50000} {incr i} { lappend t "w$i" }
    incr total [string length [join $t ","]]
    set t [linsert $t 0 "first"]
    while {[llength $t] > 48000} { set t [lreplace $t end end] }
    incr total [llength $t]
}
puts $total
