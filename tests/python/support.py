# Builds objects of the classes Python cannot construct, the way unpickling does.


def from_state(cls, state):
    instance = cls.__new__(cls)
    instance.__setstate__(state)
    return instance
