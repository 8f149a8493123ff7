# Method calls through metatables (classes).
class Point:
    def __init__(self, x, y):
        self.x = x
        self.y = y
    def move(self, dx, dy):
        self.x = self.x + dx
        self.y = self.y + dy
    def norm1(self):
        return self.x + self.y
def main():
    p = Point(0, 0)
    s = 0
    for i in range(3000000):
        p.move(1, 2)
        s = s + p.norm1()
    print(p.x, p.y, s)
main()
