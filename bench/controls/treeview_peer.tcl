# The same operations as matrixbench.cpp on Tk's ttk::treeview, as a peer: storing 100 000
# cells, a full redraw of 40 x 12 cells, one-line scrolls and middle insertions in a 10 000 x 20
# table. Run: xvfb-run -a wish bench/controls/treeview_peer.tcl [RUNS]
package require Tk
set runs [expr {$argc > 0 ? [lindex $argv 0] : 5}]

proc median {values} {
  set s [lsort -real $values]
  return [lindex $s [expr {[llength $s] / 2}]]
}

# A table of lines x cols with numbered cells, shown.
proc table {lines cols width height} {
  catch {destroy .t}
  set names {}
  for {set c 1} {$c <= $cols} {incr c} { lappend names c$c }
  ttk::treeview .t -columns $names -show headings -height $height
  foreach n $names { .t heading $n -text $n; .t column $n -width $width }
  pack .t
  for {set l 1} {$l <= $lines} {incr l} { .t insert {} end -id r$l }
  update
  return $names
}

set times {}
for {set r 0} {$r < $runs} {incr r} {
  set names [table 10000 10 60 20]
  set t0 [clock microseconds]
  for {set i 0} {$i < 100000} {incr i} {
    .t set r[expr {$i / 10 + 1}] [lindex $names [expr {$i % 10}]] v$i
  }
  update idletasks
  lappend times [expr {([clock microseconds] - $t0) / 1000.0 / 100000}]
}
set set [median $times]

set names [table 40 12 38 40]
for {set l 1} {$l <= 40} {incr l} {
  set vals {}
  for {set c 1} {$c <= 12} {incr c} { lappend vals $l.$c }
  .t item r$l -values $vals
}
update
set times {}
for {set r 0} {$r < $runs} {incr r} {
  set t0 [clock microseconds]
  for {set i 0} {$i < 50} {incr i} {
    .t column c1 -width [expr {38 + $i % 2}]
    update idletasks
  }
  lappend times [expr {([clock microseconds] - $t0) / 1000.0 / 50}]
}
set repaint [median $times]

set names [table 10000 20 38 30]
for {set l 1} {$l <= 10000} {incr l} {
  set vals {}
  for {set c 1} {$c <= 20} {incr c} { lappend vals [expr {$l * $c}] }
  .t item r$l -values $vals
}
update
set times {}
for {set r 0} {$r < $runs} {incr r} {
  .t yview moveto 0
  update
  set t0 [clock microseconds]
  for {set i 0} {$i < 200} {incr i} {
    .t yview scroll 1 units
    update idletasks
  }
  lappend times [expr {([clock microseconds] - $t0) / 1000.0 / 200}]
}
set scroll [median $times]
set times {}
for {set r 0} {$r < $runs} {incr r} {
  set t0 [clock microseconds]
  for {set i 0} {$i < 20} {incr i} {
    .t insert {} 5000 -values [lrange $vals 0 end]
    update idletasks
  }
  lappend times [expr {([clock microseconds] - $t0) / 1000.0 / 20}]
}
set insert [median $times]

puts [format "treeview: set 100 000 cells     %8.4f ms per cell (%.1f ms in all)" $set [expr {$set * 100000}]]
puts [format "treeview: repaint 40 x 12 view   %8.3f ms" $repaint]
puts [format "treeview: scroll one line        %8.3f ms (10 000 x 20)" $scroll]
puts [format "treeview: insert a middle line   %8.3f ms (10 000 x 20)" $insert]
exit
