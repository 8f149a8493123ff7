# table.sort of random numbers, with the default order and with a comparator.
import random, functools
random.seed(42)
t = [random.randint(1, 1000000) for i in range(200000)]
t.sort()
u = [random.randint(1, 1000000) for i in range(100000)]
u.sort(key=functools.cmp_to_key(lambda a, b: -1 if a > b else (1 if b > a else 0)))
print("true" if t[0] <= t[-1] else "false", "true" if u[0] >= u[-1] else "false", sep="\t")
