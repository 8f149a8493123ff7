# io on a large file: writing it, reading it by lines and reading it whole.
import os, tempfile
fd, name = tempfile.mkstemp()
os.close(fd)
with open(name, "w") as f:
    for i in range(1, 300001):
        f.write("line number " + str(i) + " of the big file\n")
count = nbytes = 0
with open(name) as f:
    for l in f:
        count += 1
        nbytes += len(l.rstrip("\n"))
with open(name) as f:
    data = f.read()
os.remove(name)
print(count, nbytes, len(data), sep="\t")
