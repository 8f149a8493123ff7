# io on a large file: writing it, reading it by lines and reading it whole.
set f [file tempfile name]
for {set i 1} {$i <= 300000} {incr i} { puts -nonewline $f "line number $i of the big file\n" }
close $f
set count 0
set bytes 0
set f [open $name r]
while {[gets $f l] >= 0} { incr count; incr bytes [string length $l] }
close $f
set f [open $name r]
set all [read $f]
close $f
file delete $name
puts "$count\t$bytes\t[string length $all]"
