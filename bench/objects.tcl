# Objects: classes, inheritance two levels deep, self calls.
oo::class create Shape {
    variable name
    constructor {n} { set name $n }
    method describe {} { return "$name [my area]" }
    method grow {f} { my scale $f; return [self] }
    method setname {n} { set name $n }
}
oo::class create Rect {
    superclass Shape
    variable w h
    constructor {aw ah} { next rect; set w $aw; set h $ah }
    method area {} { return [expr {$w * $h}] }
    method scale {f} { set w [expr {$w * $f}]; set h [expr {$h * $f}] }
}
oo::class create Square {
    superclass Rect
    variable w
    constructor {s} { next $s $s; my setname square }
    method side {} { return $w }
}
proc main {} {
    set total 0; set count 0
    set a 0; set b 0; set c 0; set d 0
    for {set i 1} {$i <= 200000} {incr i} {
        if {[incr a] == 7} { set a 0 }
        if {[incr b] == 5} { set b 0 }
        if {[incr c] == 3} { set c 0 }
        incr d
        set r [Rect new [expr {$a + 1}] [expr {$b + 1}]]
        set s [Square new [expr {$c + 1}]]
        set total [expr {$total + [$r area] + [[$s grow 2] area] + [$s side]}]
        if {$d == 1000} { set d 0; incr count [string length [$s describe]] }
        $r destroy; $s destroy
    }
    puts "$total $count"
}
main
