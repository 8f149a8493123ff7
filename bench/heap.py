# A large live heap (200000 records with string fields) kept while temporary strings churn.
def main():
    live = []
    for i in range(1, 200001):
        live.append({"id": i, "name": "rec" + str(i), "tags": ["a", "b"]})
    hits = 0
    for rnd in range(1, 11):
        for i in range(1, 100001):
            tmp = "tmp" + str(i) + ":" + str(rnd)
            if len(tmp) > 10:
                hits = hits + 1
    s = 0
    for i in range(0, 200000, 1000):
        s = s + live[i]["id"] + len(live[i]["name"])
    print(hits, s)
main()
