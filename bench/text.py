# Text processing: a text of 60000 lines split into lines and words, the words counted in a
# dictionary and sorted by count.
def main():
    syll = ["ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "be", "du", "fi", "go", "ha", "je"]
    ns = len(syll)
    lines = []
    a, b, c, d = 1, 1, 1, 1
    for i in range(60000):
        line = []
        for j in range(1, 11):
            a = a + 3
            if a > ns: a = a - ns
            b = b + 5
            if b > ns: b = b - ns
            if j == 1:
                c = c + 1
                if c > ns:
                    c = 1
                    d = d + 1
                    if d > ns: d = 1
            line.append(syll[a - 1] + syll[b - 1] + syll[c - 1] + syll[d - 1])
        lines.append(" ".join(line))
    text = "\n".join(lines)

    counts = {}
    nlines = 0
    for line in text.split("\n"):
        nlines = nlines + 1
        for w in line.split():
            counts[w] = counts.get(w, 0) + 1
    lst = sorted(counts, key=lambda w: (-counts[w], w))
    print(nlines, len(lst), lst[0], counts[lst[0]], lst[-1])
main()
