# The peer of tree_bench: the same phases with Tk's ttk::treeview, printed in milliseconds.
#   xvfb-run wish tree_peer.tcl [build|names|repaint|next|delete|all] [NODES]
set row [expr {[llength $argv] > 0 ? [lindex $argv 0] : "all"}]
set nodes [expr {[llength $argv] > 1 ? [lindex $argv 1] : 10000}]
set all [expr {$row eq "all"}]
ttk::treeview .t -height 15
pack .t
update

proc ms {t0} { return [expr {([clock microseconds] - $t0) / 1000.0}] }

set t0 [clock microseconds]
set per [expr {($nodes - 10) / 10}]
for {set b 0} {$b < 10} {incr b} {
  set br [.t insert {} end -text branch -open 1]
  for {set l 0} {$l < $per} {incr l} { .t insert $br end -text leaf }
}
update idletasks
puts [format "build %d nodes: %.1f ms" $nodes [ms $t0]]
set items {}
foreach br [.t children {}] { lappend items $br; lappend items {*}[.t children $br] }
if {$all || $row eq "names"} {
  set t0 [clock microseconds]
  set i 1
  foreach it $items { .t item $it -text "node $i"; incr i }
  update idletasks
  puts [format "names of %d nodes: %.1f ms" [llength $items] [ms $t0]]
}
if {$all || $row eq "repaint"} {
  set t0 [clock microseconds]
  for {set i 0} {$i < 100} {incr i} { .t yview scroll [expr {$i % 2 ? -1 : 1}] units; update idletasks }
  puts [format "repaint x 100: %.1f ms" [ms $t0]]
}
if {$all || $row eq "next"} {
  set t0 [clock microseconds]
  # The items in display order (branch, its leaves, next branch): "NEXT" of the tree moves
  # through them; ".t next" would step between siblings only.
  set moves 0
  foreach it [lrange $items 0 999] {
    .t selection set $it; .t focus $it; .t see $it; update idletasks
    incr moves
  }
  puts [format "next x %d: %.1f ms (at %s)" $moves [ms $t0] [.t index $it]]
}
if {$all || $row eq "delete"} {
  set t0 [clock microseconds]
  .t delete [.t children {}]
  update idletasks
  puts [format "delete children: %.1f ms" [ms $t0]]
}
exit
