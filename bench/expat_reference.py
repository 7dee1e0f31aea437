"""Reference for the XML reader: a bare streaming parse of the same file
with Python's expat binding, counting elements. Prints elements and seconds."""
import sys
import time
import xml.parsers.expat

start = time.monotonic()
count = 0


def element(name, attributes):
    global count
    count += 1


parser = xml.parsers.expat.ParserCreate()
parser.StartElementHandler = element
with open(sys.argv[1], "rb") as f:
    parser.ParseFile(f)
print(f"python-expat elements={count} time_s={time.monotonic() - start:.3f}")
