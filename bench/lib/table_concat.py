# table.insert, table.concat and table.remove on growing and shrinking arrays.
total = 0
for r in range(20):
    t = []
    for i in range(1, 50001):
        t.append("w" + str(i))
    total += len(",".join(t))
    t.insert(0, "first")
    while len(t) > 48000:
        t.pop()
    total += len(t)
print(total)
