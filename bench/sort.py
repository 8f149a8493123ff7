# Sorting numbers, with the default order and with a comparison function.
import functools
def main():
    seed = 42
    a = []
    for i in range(200000):
        seed = (seed * 16807) % 2147483647
        a.append(float(seed))
    b = list(a)
    a.sort()
    b.sort(key=functools.cmp_to_key(lambda x, y: -1 if x > y else (1 if x < y else 0)))
    print(a[0], a[-1], b[0])
main()
