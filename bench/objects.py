# Objects: classes, inheritance two levels deep, self calls.
class Shape:
    def __init__(self, name):
        self.name = name
    def describe(self):
        return self.name + " " + str(self.area())
    def grow(self, f):
        self.scale(f)
        return self
class Rect(Shape):
    def __init__(self, w, h):
        Shape.__init__(self, "rect")
        self.w = w
        self.h = h
    def area(self):
        return self.w * self.h
    def scale(self, f):
        self.w = self.w * f
        self.h = self.h * f
class Square(Rect):
    def __init__(self, s):
        Rect.__init__(self, s, s)
        self.name = "square"
    def side(self):
        return self.w
def main():
    total, count = 0, 0
    a, b, c, d = 0, 0, 0, 0
    for i in range(1, 200001):
        a = a + 1
        if a == 7: a = 0
        b = b + 1
        if b == 5: b = 0
        c = c + 1
        if c == 3: c = 0
        d = d + 1
        r = Rect(a + 1, b + 1)
        s = Square(c + 1)
        total = total + r.area() + s.grow(2).area() + s.side()
        if d == 1000:
            d = 0
            count = count + len(s.describe())
    print(total, count)
main()
