# string.gsub over a long text: single-byte and capture replacements.
import re
text = "the quick brown fox jumps over the lazy dog " * 2000
total = 0
for i in range(30):
    s, n = re.subn("o", "0", text)
    total += n
    s, n = re.subn(r"(\w+)", r"<\1>", text)
    total += n + len(s)
print(total)
