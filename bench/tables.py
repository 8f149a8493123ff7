# Table inserts and reads, by integer and by string key.
def main():
    t = {}
    for i in range(1, 2000001):
        t[i] = i
    s = 0
    for r in range(3):
        for i in range(1, 2000001):
            s = s + t[i]
    h = {}
    for i in range(1, 200001):
        h["k" + str(i)] = i
    for r in range(5):
        for i in range(1, 200001, 7):
            s = s + h["k" + str(i)]
    print(s)
main()
