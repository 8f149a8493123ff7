# string.gsub over a long text: single-byte and capture replacements.
set text [string repeat "the quick brown fox jumps over the lazy dog " 2000]
set total 0
for {set i 0} {$i < 30} {incr i} {
    set n [regsub -all {o} $text 0 s]
    incr total $n
    set n [regsub -all {(\w+)} $text {<\1>} s]
    incr total [expr {$n + [string length $s]}]
}
puts $total
