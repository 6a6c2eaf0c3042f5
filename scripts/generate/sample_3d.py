#!/usr/bin/python3
"""Writes examples/sample-3d.pdf: one page with a 3D annotation whose model is the red L-shaped
plate of the run time's tests, and one view that looks down on it from above.

usage: sample_3d.py [OUTPUT]
"""

import os
import sys

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tests", "dovra", "generator"))
import generate_models  # noqa: E402


def pdf(objects):
    """A file with a classic cross-reference table; objects[0] is the catalog."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    start = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, start)
    return bytes(out)


def stream(dictionary, data):
    return b"<< %s /Length %d >>\nstream\n" % (dictionary, len(data)) + data + b"\nendstream"


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples", "sample-3d.pdf")
    model = generate_models.l_plate()
    # The camera sits 6 units above the plate's middle and looks down the z axis, with the
    # plate's y axis pointing up on the page (ISO 32000-1, 13.6.4, the C2W matrix).
    view = (b"<< /Type /3DView /XN (Above) /MS /M /C2W [1 0 0 0 -1 0 0 0 -1 1 1 6] /CO 6"
            b" /P << /Subtype /P /FOV 40 >> /BG << /Subtype /SC /C [1 1 1] >> >>")
    page_content = b"BT /F1 12 Tf 20 180 Td (A plate in 3D) Tj ET"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R] >>",
        stream(b"", page_content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Annot /Subtype /3D /Rect [50 20 250 170] /F 4 /P 3 0 R /3DD 7 0 R"
        b" /3DV 8 0 R /3DA << /A /PO /D /PC >> /Contents (A red plate) >>",
        stream(b"/Type /3D /Subtype /U3D /VA [8 0 R] /DV 0", model),
        view,
    ]
    with open(output, "wb") as out:
        out.write(pdf(objects))


if __name__ == "__main__":
    main()
