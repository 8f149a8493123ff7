# string.gfind over words, plain string.find and pattern string.find with a capture.
import re
text = "alpha beta gamma delta epsilon " * 60000
count = 0
for m in re.finditer(r"[A-Za-z]+", text):
    w = m.group(0)
    count += 1
pos, hits = 0, 0
while True:
    s = text.find("gamma", pos)
    if s < 0:
        break
    hits += 1
    pos = s + 5
pat = re.compile(r"(d[A-Za-z]+)")
pos = 0
while True:
    m = pat.search(text, pos)
    if not m:
        break
    hits += len(m.group(1))
    pos = m.end()
print(f"{count}\t{hits}")
