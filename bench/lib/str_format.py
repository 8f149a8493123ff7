# string.format of integers, fixed-point numbers, strings and hexadecimal.
parts = []
for i in range(1, 200001):
    parts.append("%5d %8.3f %s %x" % (i, i / 7, "item", i))
print(len("\n".join(parts)))
