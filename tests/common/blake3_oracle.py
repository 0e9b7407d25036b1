#!/usr/bin/env python3
"""An independent, straightforward BLAKE3 (default hashing mode) for test oracles.

Written from the algorithm description: the input is split into 1024-byte chunks; the tree over
the chunks is built recursively, the left subtree always holding the largest power of two of
chunks that leaves at least one chunk to the right. Slow, but simple enough to check by eye.

As a program: prints the 32-byte hash in hexadecimal of each file named on the command line.
"""
import struct
import sys

IV = [0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
      0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19]
PERMUTATION = [2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8]
CHUNK_START, CHUNK_END, PARENT, ROOT = 1, 2, 4, 8
MASK = 0xFFFFFFFF
CHUNK_LEN = 1024
BLOCK_LEN = 64


def _rotr(x, n):
    return ((x >> n) | (x << (32 - n))) & MASK


def _g(v, a, b, c, d, x, y):
    v[a] = (v[a] + v[b] + x) & MASK
    v[d] = _rotr(v[d] ^ v[a], 16)
    v[c] = (v[c] + v[d]) & MASK
    v[b] = _rotr(v[b] ^ v[c], 12)
    v[a] = (v[a] + v[b] + y) & MASK
    v[d] = _rotr(v[d] ^ v[a], 8)
    v[c] = (v[c] + v[d]) & MASK
    v[b] = _rotr(v[b] ^ v[c], 7)


def compress(cv, block, block_len, counter, flags):
    """The 16 output words of one compression."""
    m = list(struct.unpack("<16I", block.ljust(BLOCK_LEN, b"\0")))
    v = list(cv) + IV[:4] + [counter & MASK, (counter >> 32) & MASK, block_len, flags]
    for r in range(7):
        _g(v, 0, 4, 8, 12, m[0], m[1])
        _g(v, 1, 5, 9, 13, m[2], m[3])
        _g(v, 2, 6, 10, 14, m[4], m[5])
        _g(v, 3, 7, 11, 15, m[6], m[7])
        _g(v, 0, 5, 10, 15, m[8], m[9])
        _g(v, 1, 6, 11, 12, m[10], m[11])
        _g(v, 2, 7, 8, 13, m[12], m[13])
        _g(v, 3, 4, 9, 14, m[14], m[15])
        m = [m[PERMUTATION[i]] for i in range(16)]
    return [v[i] ^ v[i + 8] for i in range(8)] + [v[i + 8] ^ cv[i] for i in range(8)]


def _chunk_node(chunk, counter):
    """(input cv, last block, its length, counter, flags) of a chunk's last compression."""
    cv = list(IV)
    blocks = [chunk[i:i + BLOCK_LEN] for i in range(0, len(chunk), BLOCK_LEN)] or [b""]
    for i, block in enumerate(blocks[:-1]):
        cv = compress(cv, block, BLOCK_LEN, counter, CHUNK_START if i == 0 else 0)[:8]
    flags = CHUNK_END | (CHUNK_START if len(blocks) == 1 else 0)
    return cv, blocks[-1], len(blocks[-1]), counter, flags


def _node(data, first_chunk):
    """The last compression of the subtree over data, whose first chunk has the given number."""
    if len(data) <= CHUNK_LEN:
        return _chunk_node(data, first_chunk)
    chunks = (len(data) + CHUNK_LEN - 1) // CHUNK_LEN
    left_chunks = 1
    while left_chunks * 2 < chunks:
        left_chunks *= 2
    split = left_chunks * CHUNK_LEN
    left = _chaining_value(_node(data[:split], first_chunk))
    right = _chaining_value(_node(data[split:], first_chunk + left_chunks))
    return list(IV), struct.pack("<8I", *left) + struct.pack("<8I", *right), BLOCK_LEN, 0, PARENT


def _chaining_value(node):
    cv, block, block_len, counter, flags = node
    return compress(cv, block, block_len, counter, flags)[:8]


def blake3(data, length=32):
    cv, block, block_len, _, flags = _node(bytes(data), 0)
    out = b""
    counter = 0
    while len(out) < length:
        out += struct.pack("<16I", *compress(cv, block, block_len, counter, flags | ROOT))
        counter += 1
    return out[:length]


class Hasher:
    """Collects input; digest() hashes all of it."""

    def __init__(self):
        self._parts = []

    def update(self, data):
        self._parts.append(bytes(data))

    def digest(self):
        return blake3(b"".join(self._parts))


if __name__ == "__main__":
    for path in sys.argv[1:]:
        with open(path, "rb") as f:
            print(blake3(f.read()).hex())
