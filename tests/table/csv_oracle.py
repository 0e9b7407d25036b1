"""Reads a delimited text file with Python's csv module and prints its rows as JSON.

Usage: csv_oracle.py <file> <separator>
"""
import csv
import json
import sys


def main():
    with open(sys.argv[1], newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f, delimiter=sys.argv[2]))
    print(json.dumps(rows))


if __name__ == "__main__":
    main()
