"""Random pieces of request text that the workload scripts share. Each script passes its own seeded
generator, so each file stays the same every time it is written."""


class RandomText:
    def __init__(self, rng):
        self.rng = rng

    def digits(self, count):
        return str(self.rng.randrange(10 ** (count - 1), 10**count))

    def alnum(self, count, alphabet="abcdefghijklmnopqrstuvwxyz0123456789"):
        return "".join(self.rng.choice(alphabet) for _ in range(count))

    def hexits(self, count):
        return self.alnum(count, "0123456789abcdef")
