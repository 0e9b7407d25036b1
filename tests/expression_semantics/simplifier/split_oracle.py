# Splits texts at the matches of regular expressions with Python's re.split (empty pieces kept),
# the oracle of the is_in_list rewrite. Input: a JSON list of [pattern, text] pairs (file named by
# the first argument); output: a JSON list of the piece lists, in order.
import json
import re
import sys

with open(sys.argv[1], encoding="utf-8") as source:
    cases = json.load(source)
print(json.dumps([re.split(pattern, text) for pattern, text in cases]))
