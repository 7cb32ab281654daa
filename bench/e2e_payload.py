#!/usr/bin/env python3
"""Payloads for bench/e2e.sh, the same bytes for the same seed and scale.

  e2e_payload.py text  DIR [--scale S] [--seed N]   3,675 source- and prose-like files, 58.8 MB
  e2e_payload.py big   DIR [--scale S] [--seed N]   one file of 100 MB of pseudo-random bytes
  e2e_payload.py small DIR [--scale S] [--seed N]   2,000 text files of 1 to 8 KB

MB are 10^6 bytes. Counts and sizes are multiplied by the scale. All names are flat and unique
in DOS 8.3 form (eight-byte base, extension of at most three bytes), as the self-extractor
writes them.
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


def big_file(directory, scale, seed):
    rng = random.Random(seed + 2)
    size = max(65536, round(BIG_BYTES * scale))
    with open(os.path.join(directory, "big.bin"), "wb") as f:
        left = size
        while left:
            n = min(left, 1 << 20)
            f.write(rng.randbytes(n))
            left -= n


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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=("text", "big", "small"))
    parser.add_argument("directory")
    parser.add_argument("--scale", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=20260101)
    args = parser.parse_args()
    if not args.scale > 0:
        sys.exit("e2e_payload.py: the scale must be positive")
    os.makedirs(args.directory, exist_ok=True)
    {"text": text_tree, "big": big_file, "small": small_files}[args.kind](args.directory, args.scale, args.seed)


if __name__ == "__main__":
    main()
