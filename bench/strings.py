# String building: pieces joined at the end, and a growing string.
def main():
    parts = []
    for i in range(1, 600001):
        parts.append("item" + str(i) + ";")
    s = "".join(parts)
    acc = ""
    for i in range(20000):
        acc = acc + "x"
    n = 0
    for i in range(1, 600001):
        k = "key" + str(i)
        if k == "key5":
            n = n + 1
    print(len(s), len(acc), n)
main()
