# Numeric loops.
def main():
    s = 0.0
    for i in range(1, 10000001):
        s = s + i * 0.5 - 1
    j, t = 0, 0.0
    while j < 5000000:
        j = j + 1
        t = t + j / 2
    print(s, t)
main()
