#!/usr/bin/env python3
"""Payloads for bench/e2e.sh: generated ones, the same bytes for the same seed and scale, and
copies of real files found on the machine, the same bytes for the same files found.

  e2e_payload.py text     DIR [--scale S] [--seed N]   3,675 source- and prose-like files, 58.8 MB
  e2e_payload.py headers  DIR [--source D]             the files under D (/usr/include), 60 MB at most
  e2e_payload.py binaries DIR --source D... [--exclude D]  ELF and ar files under the Ds, 100 MB at most
  e2e_payload.py big      DIR [--source D]             one file of 100 MB: the files of D concatenated
  e2e_payload.py small    DIR [--scale S] [--seed N]   2,000 text files of 1 to 8 KB
  e2e_payload.py tiny     DIR [--scale S] [--seed N]   100,000 text files of 16 to 128 bytes

MB are 10^6 bytes. Counts and sizes (the caps too) are multiplied by the scale. All names are flat
and unique in DOS 8.3 form (eight-byte base, extension of at most three bytes), as the
self-extractor writes them. Real files are taken whole, in the byte order of their paths under
each source, while they fit in the cap (symbolic links are not followed; headers holding a zero
byte are passed over as not text). Where no header is found, the headers are generated text
(another seed); where big's source holds nothing, big is pseudo-random bytes. The first
line on standard output says where the bytes came from.
"""
import argparse
import math
import os
import random
import string
import sys

TEXT_FILES = 3675
TEXT_BYTES = 58_800_000
BIG_BYTES = 100_000_000
SMALL_FILES = 2000
SMALL_MIN, SMALL_MAX = 1024, 8192
HEADER_BYTES = 60_000_000
BINARY_BYTES = 100_000_000
TINY_FILES = 100_000
TINY_MIN, TINY_MAX = 16, 128
ELF_MAGIC = b"\x7fELF"
AR_MAGIC = b"!<arch>\n"
PHRASES = 400
PHRASE_SHARE = 0.4
LOCAL_SHARE = 0.7


class Words:
    """A vocabulary of made-up words drawn with a 1/rank skew, as words are in real text."""

    def __init__(self, rng, count, min_len=2, max_len=11):
        consonants = "bcdfghjklmnprstvwz"
        vowels = "aeiouy"
        seen = set()
        words = []
        while len(words) < count:
            # Short words are frequent: the length grows slowly with the rank.
            rank = len(words) + 1
            length = min(max_len, max(min_len, int(rng.gauss(2.0 + math.log(rank), 1.5))))
            word = "".join(rng.choice(consonants) if i % 2 == 0 else rng.choice(vowels)
                           for i in range(length))
            if rng.random() < 0.3:
                word = word[1:] or word
            if word not in seen:
                seen.add(word)
                words.append(word)
        self.words = words
        weights = [1.0 / r for r in range(1, count + 1)]
        total = 0.0
        self.cum = []
        for w in weights:
            total += w
            self.cum.append(total)

    def draw(self, rng, k):
        return rng.choices(self.words, cum_weights=self.cum, k=k)


class Generator:
    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.prose_words = Words(self.rng, 6000)
        self.ident_words = Words(self.rng, 900, min_len=2, max_len=8)
        # Words come in set phrases too, as in real text: a pool of them, drawn with a skew.
        self.phrases = [self.prose_words.draw(self.rng, self.rng.randint(2, 5)) for _ in range(PHRASES)]
        self.phrase_cum = []
        total = 0.0
        for r in range(1, PHRASES + 1):
            total += 1.0 / r
            self.phrase_cum.append(total)
        self.locals = None

    def sentence_words(self, n):
        rng = self.rng
        words = []
        while len(words) < n:
            if rng.random() < PHRASE_SHARE:
                words.extend(rng.choices(self.phrases, cum_weights=self.phrase_cum)[0])
            else:
                words.extend(self.prose_words.draw(rng, rng.randint(1, 3)))
        return words

    # Prose: sentences of 4 to 28 words, commas, capitals after full stops, paragraphs,
    # lines broken near 72 columns.
    def prose(self, size):
        rng = self.rng
        out = []
        produced = 0
        while produced < size:
            sentences = []
            for _ in range(rng.randint(2, 7)):
                words = self.sentence_words(rng.randint(4, 28))
                n = len(words)
                for i in range(2, n - 1):
                    if rng.random() < 0.07:
                        words[i] += ","
                words[0] = words[0].capitalize()
                if rng.random() < 0.1:
                    j = rng.randrange(1, n)
                    words[j] = words[j].capitalize()
                end = "." if rng.random() < 0.85 else rng.choice("?!;:")
                sentences.append(" ".join(words) + end)
            text = " ".join(sentences)
            lines = []
            line_len = 0
            line = []
            for word in text.split(" "):
                if line_len + len(word) + 1 > 72 and line:
                    lines.append(" ".join(line))
                    line, line_len = [], 0
                line.append(word)
                line_len += len(word) + 1
            if line:
                lines.append(" ".join(line))
            para = "\n".join(lines) + "\n\n"
            out.append(para)
            produced += len(para)
        return "".join(out)

    def ident(self):
        rng = self.rng
        # Inside a function most names are its own few locals and parameters.
        if self.locals and rng.random() < LOCAL_SHARE:
            return rng.choice(self.locals)
        parts = self.ident_words.draw(rng, rng.choice((1, 1, 2, 2, 2, 3)))
        style = rng.random()
        if style < 0.6:
            return "_".join(parts)
        if style < 0.9:
            return parts[0] + "".join(p.capitalize() for p in parts[1:])
        return "".join(p.capitalize() for p in parts)

    def expr(self, depth=0):
        rng = self.rng
        r = rng.random()
        if depth > 1 or r < 0.35:
            return self.ident() if rng.random() < 0.7 else str(rng.choice((0, 1, 2, 4, 8, 16, rng.randint(0, 4096))))
        if r < 0.6:
            return "%s %s %s" % (self.expr(depth + 1), rng.choice(("+", "-", "*", "&", "|", "<<", ">>", "/")),
                                 self.expr(depth + 1))
        if r < 0.85:
            args = ", ".join(self.expr(depth + 1) for _ in range(rng.randint(0, 3)))
            return "%s(%s)" % (self.ident(), args)
        return "%s[%s]" % (self.ident(), self.expr(depth + 1))

    def statements(self, indent, budget, out):
        rng = self.rng
        pad = "    " * indent
        for _ in range(budget):
            r = rng.random()
            if r < 0.45:
                out.append("%s%s = %s;\n" % (pad, self.ident(), self.expr()))
            elif r < 0.6:
                out.append("%s%s(%s);\n" % (pad, self.ident(), ", ".join(self.expr(1) for _ in range(rng.randint(0, 4)))))
            elif r < 0.7 and indent < 4:
                out.append("%sif (%s %s %s) {\n" % (pad, self.expr(1), rng.choice(("==", "!=", "<", ">", "<=", ">=")),
                                                   self.expr(1)))
                self.statements(indent + 1, rng.randint(1, 4), out)
                out.append(pad + "}\n")
            elif r < 0.77 and indent < 4:
                var = rng.choice(("i", "j", "k", "n"))
                out.append("%sfor (%s = 0; %s < %s; %s++) {\n" % (pad, var, var, self.expr(1), var))
                self.statements(indent + 1, rng.randint(1, 4), out)
                out.append(pad + "}\n")
            elif r < 0.85:
                words = " ".join(self.prose_words.draw(rng, rng.randint(3, 12)))
                out.append("%s/* %s */\n" % (pad, words))
            elif r < 0.92:
                out.append("%s%s %s = %s;\n" % (pad, rng.choice(("int", "unsigned", "size_t", "char *", "const char *",
                                                                 "long", "uint32_t", "struct " + self.ident() + " *")),
                                               self.ident(), self.expr()))
            else:
                out.append("%sreturn %s;\n" % (pad, self.expr()))

    def source(self, size):
        rng = self.rng
        out = []
        # A licence-like header and includes, as most source files start.
        out.append("/*\n")
        for line in self.prose(rng.randint(200, 700)).splitlines():
            out.append((" * " + line).rstrip() + "\n")
        out.append(" */\n\n")
        for _ in range(rng.randint(2, 9)):
            out.append("#include %s\n" % rng.choice(("<%s.h>" % self.ident(), '"%s.h"' % self.ident())))
        out.append("\n")
        produced = sum(len(s) for s in out)
        while produced < size:
            chunk = []
            if rng.random() < 0.2:
                chunk.append("#define %s %s\n" % (self.ident().upper(), self.expr(1)))
            if rng.random() < 0.5:
                chunk.append("/*\n * %s\n */\n" % " ".join(self.prose_words.draw(rng, rng.randint(6, 20))))
            ret = rng.choice(("int", "void", "static int", "static void", "size_t", "char *", "bool", "uint32_t"))
            params = ", ".join("%s %s" % (rng.choice(("int", "const char *", "size_t", "void *", "unsigned")),
                                          self.ident()) for _ in range(rng.randint(0, 4))) or "void"
            chunk.append("%s %s(%s)\n{\n" % (ret, self.ident(), params))
            self.locals = [self.ident() for _ in range(rng.randint(3, 8))]
            self.statements(1, rng.randint(3, 14), chunk)
            self.locals = None
            chunk.append("}\n\n")
            text = "".join(chunk)
            out.append(text)
            produced += len(text)
        return "".join(out)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def fit(text, size):
    data = text.encode("ascii")[:size]
    if size > 0:
        data = data[:-1] + b"\n"
    return data


def text_tree(directory, scale, seed):
    gen = Generator(seed)
    rng = random.Random(seed + 1)
    count = max(10, round(TEXT_FILES * scale))
    total = max(count * 256, round(TEXT_BYTES * scale))
    # Log-normal sizes; sigma 1 gives a median of about 9.7 KB for the mean of 16 KB.
    raw = [rng.lognormvariate(0.0, 1.0) for _ in range(count)]
    factor = total / sum(raw)
    sizes = [max(64, min(4_000_000, round(r * factor))) for r in raw]
    sizes[-1] = max(64, sizes[-1] + total - sum(sizes))
    kinds = ("c", "h", "cpp", "txt", "md")
    for i, size in enumerate(sizes):
        ext = kinds[rng.randrange(len(kinds))]
        text = gen.prose(size) if ext in ("txt", "md") else gen.source(size)
        write(os.path.join(directory, "f%07d.%s" % (i + 1, ext)), fit(text, size))


def random_file(path, size, seed):
    rng = random.Random(seed + 2)
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 1 << 20)
            f.write(rng.randbytes(n))
            left -= n


def big_file(directory, scale, seed, sources):
    size = max(65536, round(BIG_BYTES * scale))
    path = os.path.join(directory, "big.bin")
    parts = [p for source in sources for p in real_files(source) if os.path.getsize(p)]
    if not parts:
        random_file(path, size, seed)
        return "pseudo-random bytes (seed %d)" % seed
    # The parts over and over: a repeat lies further back than any window of the formats timed.
    with open(path, "wb") as f:
        left, rounds = size, 0
        while left:
            rounds += 1
            for part in parts:
                data = read(part)[:left]
                f.write(data)
                left -= len(data)
                if not left:
                    break
    return "%d files of %s concatenated%s" % (len(parts), " ".join(sources),
                                              ", %d times over" % rounds if rounds > 1 else "")


def small_files(directory, scale, seed):
    gen = Generator(seed + 3)
    rng = random.Random(seed + 4)
    count = max(10, round(SMALL_FILES * scale))
    kinds = ("c", "h", "txt")
    for i in range(count):
        size = rng.randint(SMALL_MIN, SMALL_MAX)
        ext = kinds[rng.randrange(len(kinds))]
        text = gen.prose(size) if ext == "txt" else gen.source(size)
        write(os.path.join(directory, "s%07d.%s" % (i + 1, ext)), fit(text, size))


def tiny_files(directory, scale, seed):
    gen = Generator(seed + 5)
    rng = random.Random(seed + 6)
    count = max(10, round(TINY_FILES * scale))
    # Slices of one long text: the generator is too slow to start anew 100,000 times.
    text = fit(gen.prose(1 << 20), 1 << 20)
    for i in range(count):
        size = rng.randint(TINY_MIN, TINY_MAX)
        start = rng.randrange(len(text) - size)
        write(os.path.join(directory, "t%07d.txt" % (i + 1)), text[start:start + size])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def real_files(root, wanted=lambda path: True, exclude=()):
    """Regular files under root (links not followed), in the byte order of their paths."""
    found = []
    root = os.fsencode(root)
    excluded = [os.path.realpath(os.fsencode(e)) for e in exclude]
    for parent, dirs, files in os.walk(root, onerror=None):
        dirs[:] = [d for d in dirs if os.path.realpath(os.path.join(parent, d)) not in excluded]
        for name in files:
            path = os.path.join(parent, name)
            if os.path.isfile(path) and not os.path.islink(path) and os.access(path, os.R_OK) and wanted(path):
                found.append(path)
    return sorted(found)


def dos_name(prefix, number, path, default_ext):
    """prefix + number in eight bytes, with the original's extension where it has a DOS form, else
    default_ext: the self-extractor passes over a name without one."""
    ext = os.path.splitext(os.fsdecode(os.path.basename(path)))[1][1:].lower()
    if not (ext and len(ext) <= 3 and ext.isascii() and ext.isalnum()):
        ext = default_ext
    return "%s%07d.%s" % (prefix, number, ext)


def copy_capped(directory, prefix, default_ext, paths, cap, wanted=lambda data: True):
    """Copies whole files in order while they fit in cap bytes; returns the count and the bytes."""
    count = total = 0
    for path in paths:
        if os.path.getsize(path) > cap - total:
            continue
        data = read(path)
        if len(data) > cap - total or not wanted(data):
            continue
        count += 1
        total += len(data)
        write(os.path.join(directory, dos_name(prefix, count, path, default_ext)), data)
    return count, total


def headers(directory, scale, seed, sources):
    cap = max(65536, round(HEADER_BYTES * scale))
    paths = [p for source in sources for p in real_files(source)]
    count, total = copy_capped(directory, "h", "h", paths, cap, lambda data: b"\0" not in data)
    if count:
        return "%d files of %s, %d bytes" % (count, " ".join(sources), total)
    text_tree(directory, scale * HEADER_BYTES / TEXT_BYTES, seed + 7)
    return "generated text (no header found in %s)" % " ".join(sources)


def binaries(directory, scale, sources, exclude):
    cap = max(65536, round(BINARY_BYTES * scale))

    def wanted(path):
        with open(path, "rb") as f:
            head = f.read(8)
        return head.startswith(ELF_MAGIC) or head == AR_MAGIC

    paths = [p for source in sources for p in real_files(source, wanted, exclude)]
    count, total = copy_capped(directory, "b", "bin", paths, cap)
    if not count:
        sys.exit("e2e_payload.py: no ELF or ar file under %s" % " ".join(sources))
    return "%d ELF and ar files of %s, %d bytes" % (count, " ".join(sources), total)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=("text", "headers", "binaries", "big", "small", "tiny"))
    parser.add_argument("directory")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=20260101)
    parser.add_argument("--source", action="append", default=[], help="where real files are taken from")
    parser.add_argument("--exclude", action="append", default=[], help="a directory under a source to pass over")
    args = parser.parse_args()
    if not args.scale > 0:
        sys.exit("e2e_payload.py: the scale must be positive")
    os.makedirs(args.directory, exist_ok=True)
    kind, d, scale, seed = args.kind, args.directory, args.scale, args.seed
    if kind == "text":
        text_tree(d, scale, seed)
        source = "generated (seed %d)" % seed
    elif kind == "headers":
        source = headers(d, scale, seed, args.source or ["/usr/include"])
    elif kind == "binaries":
        if not args.source:
            sys.exit("e2e_payload.py: binaries needs --source")
        source = binaries(d, scale, args.source, args.exclude)
    elif kind == "big":
        source = big_file(d, scale, seed, args.source)
    elif kind == "small":
        small_files(d, scale, seed)
        source = "generated (seed %d)" % seed
    else:
        tiny_files(d, scale, seed)
        source = "generated (seed %d)" % seed
    print(source)


if __name__ == "__main__":
    main()
