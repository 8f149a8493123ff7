# Closures: made in a loop, called, sharing and updating an enclosing variable.
def main():
    def adder(n):
        return lambda x: x + n
    total = 0
    for i in range(1, 1000001):
        f = adder(i)
        total = total + f(1)
    count = 0
    def bump():
        nonlocal count
        count = count + 1
    for i in range(3000000):
        bump()
    print(total, count)
main()
