# Method calls through objects.
oo::class create Point {
    variable x y
    constructor {ax ay} { set x $ax; set y $ay }
    method move {dx dy} { incr x $dx; incr y $dy }
    method norm1 {} { return [expr {$x + $y}] }
    method getx {} { return $x }
    method gety {} { return $y }
}
proc main {} {
    set p [Point new 0 0]
    set s 0
    for {set i 0} {$i < 3000000} {incr i} { $p move 1 2; incr s [$p norm1] }
    puts "[$p getx] [$p gety] $s"
}
main
