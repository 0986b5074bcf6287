#!/usr/bin/env python3
# Writes one A4 page of 4,000 filled curves and 4,000 stroked lines (random,
# from a fixed seed) to the file named by the argument: the page the banded
# rendering figures in docs/performance.md use.
#   python3 bench/a4_vector_page.py a4-vector.pdf
import random, zlib, sys
random.seed(1)
ops = []
for i in range(4000):
    x, y = random.uniform(0, 595), random.uniform(0, 842)
    r = random.uniform(5, 40)
    ops.append("%.3f %.3f %.3f rg %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f %.1f %.1f %.1f %.1f c f" % (
        random.random(), random.random(), random.random(), x, y, x + r, y + r, x + 2 * r, y - r, x + r, y - 2 * r,
        x, y - r, x - r, y - r, x, y))
for i in range(4000):
    ops.append("%.2f w %.3f %.3f %.3f RG %.1f %.1f m %.1f %.1f l S" % (
        random.uniform(0.2, 2), random.random(), random.random(), random.random(),
        random.uniform(0, 595), random.uniform(0, 842), random.uniform(0, 595), random.uniform(0, 842)))
content = zlib.compress("\n".join(ops).encode())
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content + b"\nendstream"]
out = bytearray(b"%PDF-1.7\n")
offsets = []
for n, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % n + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
