# string.format of integers, fixed-point numbers, strings and hexadecimal.
set parts {}
for {set i 1} {$i <= 200000} {incr i} {
    lappend parts [format "%5d %8.3f %s %x" $i [expr {$i / 7.0}] "item" $i]
}
puts [string length [join $parts "\n"]]
