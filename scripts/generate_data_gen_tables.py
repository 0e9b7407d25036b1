#!/usr/bin/env python3
"""Generates reader/data_gen_tables.cpp: the built-in lists and letter-pair tables of generated data.

The lists are authored here: given names, family names and town names are put together from a
core of common names and syllables, deterministically, with the sizes, orders and end entries the
generators rely on:

  first_names   1928 given names, byte order, "Aaliyah" "Aaron" "Abagail" ... "Zoe" "Zoey" "Zoie"
  last_names    1000 family names, byte order, "Abbott" "Acevedo" "Acosta" ... "Zhang" "Zimmerman" "Zuniga"
  city_names     555 town names without blanks, case-insensitive order, "Abbott" "Adair" "Adel" ...
                     "Yeomans" "Yorktown" "Zenorsville", with "Lakewood" before "LaMoille"
  state_codes     50 two-letter postal codes of the US states

The letter-pair tables of made-up words are counted from a small English word list, smoothed with
a vowel/consonant model, and fitted to their fixed sizes (285 word-initial pairs whose weights sum
to 45382, 561 next-letter keys, 392 last-letter keys) and fixed rows.

Run from the repository root:  python3 scripts/generate_data_gen_tables.py
(the output file is committed).
"""

import os
import random
import string

RNG = random.Random(20240611)
LETTERS = string.ascii_lowercase
VOWELS = "aeiou"

# ---------------------------------------------------------------------------------------------
# Names

FIRST_CORE = """Aaliyah Aaron Abagail Abbey Abel Abigail Abraham Ada Adam Adele Adrian Agnes Aiden Alan
Albert Alec Alexa Alexis Alfred Alice Alicia Alma Alvin Amanda Amber Amelia Amos Amy Andrea Andrew Angela
Anita Ann Anna Annie Anthony April Archie Ariel Arlene Arthur Ashley Audrey Austin Barbara Barry Beatrice
Belinda Ben Benjamin Bernard Bertha Beth Betty Beverly Bill Blake Bonnie Boris Brad Brandon Brenda Brian
Bridget Brooke Bruce Bryan Calvin Cameron Camille Carl Carla Carlos Carmen Carol Caroline Carter Casey
Catherine Cecil Cecilia Charles Charlotte Chester Chloe Chris Christina Cindy Claire Clara Clarence Claude
Clayton Cliff Clyde Colin Connie Craig Crystal Curtis Daisy Dale Dana Daniel Danielle Daphne Darla Darren
David Dean Debra Delia Dennis Derek Diana Diane Dolores Donald Donna Dora Doris Dorothy Douglas Dwight
Dylan Earl Edgar Edith Edna Edward Edwin Eileen Elaine Eleanor Elena Eli Elijah Elise Ella Ellen Elmer
Eloise Elsie Emily Emma Eric Erica Ernest Esther Ethan Eugene Eva Evan Evelyn Faith Felix Fiona Floyd
Frances Frank Fred Gail Gary Gavin Gene George Gerald Gina Gladys Glen Gloria Gordon Grace Grant Greg
Gwen Hannah Harold Harriet Harry Harvey Hazel Heather Hector Heidi Helen Henry Herbert Holly Homer Howard
Hugh Ian Ida Irene Iris Isaac Ivan Jack Jacob Jade James Jane Janet Janice Jason Jasper Jean Jeff Jenny
Jerome Jesse Jill Joan Joel John Jordan Joseph Josephine Joy Joyce Judith Julia Julian June Justin Karen
Kate Kathleen Keith Kelly Kenneth Kevin Kyle Laura Lauren Lawrence Leah Leo Leon Leonard Leslie Lewis
Lillian Lily Linda Lionel Lisa Lloyd Lois Lorraine Louis Louise Lucas Lucy Luke Lydia Mabel Madeline
Mae Marcus Margaret Maria Marian Marie Mark Martha Martin Marvin Mary Mason Matthew Maude Maureen Max
Megan Melvin Michael Mildred Miles Milton Miriam Molly Monica Morris Myra Nancy Naomi Nathan Neil Nellie
Nicole Nina Noah Nora Norman Olive Oliver Olivia Oscar Owen Pamela Patrick Paul Pauline Pearl Peggy
Penelope Percy Peter Philip Phoebe Phyllis Quentin Rachel Ralph Ramona Randall Ray Rebecca Regina Rex
Rhoda Richard Rita Robert Robin Roger Roland Ronald Rosa Rose Ross Roy Ruby Rupert Russell Ruth Ryan
Sabrina Sally Samuel Sandra Sarah Scott Sean Selma Seth Sharon Sheila Shirley Sidney Silas Simon Sophia
Stanley Stella Stephen Steven Stuart Sue Susan Sylvia Tabitha Tara Ted Teresa Thelma Theodore Thomas
Tina Tobias Todd Tracy Travis Trevor Troy Ursula Valerie Vanessa Vera Vernon Victor Viola Violet Virgil
Vivian Wade Wallace Walter Wanda Warren Wayne Wendy Wesley Wilbur Willard William Willis Wilma Winifred
Yolanda Yvonne Zachary Zelda Zoe Zoey Zoie"""

LAST_CORE = """Abbott Acevedo Acosta Adams Adkins Aguilar Allen Alvarez Anderson Andrews Armstrong Arnold
Atkins Austin Bailey Baker Baldwin Banks Barber Barker Barnes Barrett Bates Beck Bell Bennett Berry
Bishop Black Blair Boyd Bradley Brady Brewer Brooks Brown Bryant Burke Burns Bush Butler Byrd Caldwell
Campbell Carlson Carpenter Carr Carroll Carter Castro Chambers Chandler Chapman Clark Cole Coleman
Collins Cook Cooper Craig Crawford Cross Cunningham Curtis Daniels Davidson Davis Dawson Dean Dixon
Douglas Duncan Dunn Edwards Elliott Ellis Evans Farmer Ferguson Fields Fisher Fleming Fletcher Flores
Ford Foster Fowler Fox Francis Franklin Freeman Fuller Garcia Gardner Garrett Gibson Gilbert Gordon
Graham Grant Graves Gray Green Greene Gregory Griffin Hale Hall Hamilton Hansen Harper Harris Harrison
Hart Harvey Hawkins Hayes Henderson Henry Hicks Hill Hoffman Holland Holmes Hopkins Howard Howell Hudson
Hughes Hunt Hunter Jackson Jacobs James Jenkins Jennings Johnson Jones Jordan Keller Kelley Kennedy King
Knight Lambert Lane Larson Lawrence Lawson Lee Lewis Little Long Lowe Lynch Marshall Martin Mason
Matthews Maxwell May Meyer Miller Mills Mitchell Moore Morgan Morris Murphy Murray Myers Neal Nelson
Newman Nichols Norris Oliver Olson Owens Palmer Parker Patterson Payne Pearson Perkins Perry Peters
Peterson Phillips Pierce Porter Powell Price Quinn Ramsey Reed Reid Reynolds Rhodes Rice Richards Riley
Roberts Robinson Rogers Rose Ross Russell Ryan Sanders Saunders Schmidt Scott Shaw Shelton Simmons Simpson
Sims Smith Snyder Spencer Stanley Stephens Stevens Stewart Stone Sullivan Sutton Taylor Thomas Thompson
Tucker Turner Wagner Walker Wallace Walsh Walters Ward Warner Warren Watkins Watson Weaver Webb Welch
Wells West Wheeler White Wilkins Williams Willis Wilson Wood Woods Wright Young Zhang Zimmerman Zuniga"""

CITY_CORE = """Abbott Adair Adel Albion Alden Allerton Alton Ames Anita Ankeny Arlington Ashton Atlantic Auburn
Avoca Bancroft Bedford Belmond Bellevue Benton Bloomfield Boone Bradford Brighton Bristow Burlington
Calmar Carroll Cascade Cedarburg Centerville Chariton Clarion Clinton Colfax Corning Cresco Creston
Danbury Dayton Decorah Denison Dunlap Dyersville Earlham Eldora Elkader Emmetsburg Exira Fairfield
Farley Fayette Fonda Garner Glenwood Grinnell Guthrie Hamburg Hampton Harlan Hawarden Hudson Humboldt
Ida Independence Indianola Jefferson Jewell Kalona Keokuk Knoxville Lakewood LaMoille Lamoni Lenox
Lisbon Logan Madrid Malvern Manning Marengo Melbourne Milford Monona Monticello Nashua Nevada Newton
Norwalk Oakland Odebolt Onawa Osage Oxford Panora Paullina Pella Perry Preston Readlyn Riceville
Riverton Rockwell Roland Sabula Sanborn Seymour Sheldon Sibley Sidney Solon Stanton Stuart Sumner Tabor
Tipton Traer Urbana Victor Villisca Walcott Waverly Wellman Westgate Wilton Winfield Woodbine Yale
Yeomans Yorktown Zenorsville"""

STATES = ("AK AL AR AZ CA CO CT DE FL GA HI IA ID IL IN KS KY LA MA MD ME MI MN MO MS MT NC ND NE NH "
          "NJ NM NV NY OH OK OR PA RI SC SD TN TX UT VA VT WA WI WV WY").split()

ONSETS = ["b", "br", "c", "ch", "cl", "d", "dr", "f", "fr", "g", "gr", "h", "j", "k", "l", "m", "n", "p",
          "pr", "r", "s", "sh", "st", "t", "th", "tr", "v", "w", "z", ""]
NUCLEI = ["a", "e", "i", "o", "u", "ai", "ea", "ee", "ia", "io", "oa", "ou", "y"]
CODAS = ["", "", "n", "l", "r", "s", "th", "nd", "ll", "tt", "rd", "m", "nn", "x", "ck"]
FIRST_ENDINGS = ["a", "ia", "ella", "ine", "ette", "on", "er", "an", "ie", "y", "ley", "ton", "ard", "ie"]
LAST_ENDINGS = ["son", "ton", "er", "ley", "man", "well", "wood", "field", "by", "ford", "ing", "worth", "s"]
TOWN_ENDINGS = ["ville", "ton", "burg", "field", "wood", "port", "dale", "view", "ford", "ridge", "haven",
                "land", "mont", "brook", "stead", "wick", "by", "ham", "well", "crest"]
TOWN_PREFIXES = ["Oak", "Maple", "Cedar", "Pine", "Elm", "Ash", "Birch", "Willow", "Green", "Red", "White",
                 "Black", "Stone", "Mill", "River", "Lake", "Spring", "Fair", "High", "Long", "North",
                 "South", "East", "West", "Rock", "Sand", "Clear", "Silver", "Gold", "Iron", "Bear",
                 "Deer", "Fox", "Hawk", "Wolf", "Bell", "Church", "Glen", "Haw", "Holly", "Ivy", "Kings",
                 "Laurel", "Meadow", "Orchard", "Plum", "Quail", "Rose", "Sugar", "Sun", "Thorn", "Vine"]


def syllable():
    return RNG.choice(ONSETS) + RNG.choice(NUCLEI) + RNG.choice(CODAS)


def made_up(endings, longest):
    while True:
        word = syllable() + (syllable() if RNG.random() < 0.5 else "") + RNG.choice(endings)
        if 3 <= len(word) <= longest and word[0] in LETTERS:
            return word.capitalize()


def name_list(core, size, first3, last3, endings, longest):
    names = {n for n in core.split() if len(n) <= longest}
    low, high = first3[-1], last3[0]
    names = {n for n in names if low < n < high}
    while len(names) < size - 6:
        n = made_up(endings, longest)
        if low < n < high and n.isalpha() and n[1:].islower():
            names.add(n)
    result = list(first3) + sorted(names) + list(last3)
    assert len(result) == size and result == sorted(result) and len(set(result)) == size
    assert all(len(n) <= longest and n[0].isupper() and n[1:].islower() for n in result)
    return result


def city_list():
    key = str.lower
    first3, last3 = ["Abbott", "Adair", "Adel"], ["Yeomans", "Yorktown", "Zenorsville"]
    low, high = key(first3[-1]), key(last3[0])
    names = {n for n in CITY_CORE.split() if low < key(n) < high}
    seen = {key(n) for n in names}
    while len(names) < 555 - 6:
        if RNG.random() < 0.6:
            n = RNG.choice(TOWN_PREFIXES) + RNG.choice(TOWN_ENDINGS)
        else:
            n = made_up(TOWN_ENDINGS, 15)
        if len(n) <= 15 and low < key(n) < high and key(n) not in seen and n.isalpha():
            names.add(n)
            seen.add(key(n))
    result = first3 + sorted(names, key=key) + last3
    assert len(result) == 555 and result == sorted(result, key=key) and len({key(n) for n in result}) == 555
    assert result.index("Lakewood") < result.index("LaMoille")
    assert all(len(n) <= 15 and " " not in n for n in result)
    return result


# ---------------------------------------------------------------------------------------------
# Letter pairs

WORDS = """about above across action active actor actual address adult advice affect afford afraid after
again against agency agent agree ahead allow almost alone along already also always amount animal
another answer anyone appear apply approach area argue around arrive article artist assume attack
author avoid away baby back bad bank base beat beautiful because become bed before begin behavior
behind believe benefit best better between beyond big bill black blood blue board body book born both
box boy break bring brother budget build building business buy call camera campaign cancer candidate
capital card care career carry case catch cause cell center central century certain chair challenge
chance change character charge check child choice choose church citizen city civil claim class clear
close coach cold collection college color come commercial common community company compare computer
concern condition conference congress consider consumer contain continue control cost could country
couple course court cover create crime cultural culture current customer dark data daughter dead deal
death debate decade decide decision deep defense degree democrat describe design despite detail
determine develop difference different difficult dinner direction director discover discuss disease
doctor door down draw dream drive drop during early east easy economic economy edge education effect
effort eight either election else employee energy enjoy enough enter entire environment especially
establish even evening event ever every evidence exactly example executive exist expect experience
expert explain face fact factor fail fall family father fear federal feel few field fight figure fill
film final finally financial find fine finger finish fire firm first fish five floor fly focus follow
food foot force foreign forget form former forward four free friend from front full fund future game
garden general generation girl give glass goal good government great green ground group grow growth
guess hair half hand hang happen happy hard have head health hear heart heat heavy help here herself
high himself history hold home hope hospital hotel hour house however huge human hundred husband idea
identify image imagine impact important improve include including increase indeed indicate individual
industry information inside instead institution interest interview into investment involve issue item
itself join just keep kill kind kitchen know knowledge land language large last late later laugh
lawyer lead leader learn least leave left legal less letter level life light like likely line list
listen little live local long look lose loss love machine magazine main maintain major majority make
manage management manager many market marriage material matter maybe mean measure media medical meet
meeting member memory mention message method middle might military million mind minute miss mission
model modern moment money month more morning most mother mouth move movement movie much music must
myself name nation national natural nature near nearly necessary need network never news newspaper
next nice night none north note nothing notice number occur offer office officer official often once
only onto open operation opportunity option order organization other others outside over owner page
pain painting paper parent part participant particular partner party pass past patient pattern peace
people perform perhaps period person personal phone physical pick picture piece place plan plant play
player point police policy political politics poor popular population position positive possible power
practice prepare present president pressure pretty prevent price private probably problem process
produce product production professional professor program project property protect prove provide
public pull purpose push quality question quick quiet quite quote qualify quarter queen quest quota
race radio raise range rate rather reach read ready real reality realize really reason receive recent
recently recognize record reduce reflect region relate relationship religious remain remember remove
report represent republican require research resource respond response rest result return reveal rich
right rise risk road rock role room rule safe same save scene school science scientist score season
seat second section security seek seem sell send senior sense series serious serve service seven
several shake share shoot short shot should shoulder show side sign significant similar simple simply
since sing single sister site situation size skill skin small smile social society soldier some
someone something sometimes song soon sort sound source south southern space speak special specific
speech spend sport spring staff stage stand standard star start state statement station stay step
still stock stop store story strategy street strong structure student study stuff style subject
success successful such suddenly suffer suggest summer support sure surface system table take talk
task teach teacher team technology television tell tend term test than thank that their them
themselves then theory there these they thing think third this those though thought thousand threat
three through throughout throw thus time today together tonight total tough toward town trade
traditional training travel treat treatment tree trial trip trouble true truth turn type under
understand unit until upon usually value various very victim view violence visit voice vote wait walk
wall want watch water weapon wear week weight well west western what whatever wheel when where whether
which while white whole whom whose wide wife will wind window wish with within without woman wonder
word work worker world worry would write writer wrong yard yeah year young yourself xenon xylophone
xray zone zero zoo zeal zebra zinc zodiac zulu zumba yacht yield yodel ugly ultra umbrella uncle union
unique upper urban urge usual utility jacket jaguar jelly jewel joke journey judge juice jump jungle
jury jazz jeans kettle kingdom kite knee knife koala vacant valley vapor velvet venture verse vessel
village vintage violin virtue vivid vocal volume voyage""".split()

START_TELLING = {"aa": 2, "ab": 260, "ba": 629, "co": 1897, "re": 1760, "in": 1338, "qa": 1, "qu": 239,
                 "xa": 2, "zu": 3}
START_SUM = 45382

NEXT_TELLING = {
    "aa": {"c": 3, "g": 1, "k": 1, "l": 2, "m": 1, "n": 2, "r": 4, "s": 1},
    "ab": {"a": 54, "b": 64, "c": 1, "d": 11, "e": 73, "h": 6, "i": 158, "j": 9, "k": 1, "l": 669, "n": 5,
           "o": 99, "r": 41, "s": 78, "u": 32, "y": 27},
    "qu": {"a": 217, "h": 1, "o": 20, "y": 2},
    "th": {"a": 78, "b": 8, "c": 1, "d": 9, "e": 420, "f": 22, "g": 1, "h": 7, "i": 134, "k": 1, "l": 29,
           "m": 27, "n": 4, "o": 128, "p": 7, "q": 2, "s": 46, "t": 5, "w": 19, "y": 31},
}
LAST_TELLING = {
    "aa": {"c": 1, "g": 1, "k": 1, "l": 1, "m": 1, "n": 1, "r": 1, "s": 1},
    "ab": {"a": 1, "e": 4, "i": 2, "o": 1, "s": 10, "u": 1, "y": 3},
    "ac": {"a": 2, "e": 57, "h": 29, "k": 57, "o": 4, "s": 8, "t": 29, "y": 37},
    "ad": {"a": 10, "d": 1, "e": 51, "h": 1, "o": 11, "s": 40, "y": 15},
    "ng": {"e": 33, "i": 1, "o": 6, "s": 324, "y": 7},
}

# English letter frequencies (per mille), for the model that smooths the counts.
FREQUENCY = dict(zip(LETTERS, [82, 15, 28, 43, 127, 22, 20, 61, 70, 2, 8, 40, 24, 67, 75, 19, 1, 60, 63,
                               91, 28, 10, 24, 2, 20, 1]))


def model_weights(pair, scale):
    """Weights of the letter after a pair: vowels after consonants, consonants after vowels."""
    weights = []
    last_vowel = pair[1] in VOWELS
    for letter in LETTERS:
        w = FREQUENCY[letter]
        if (letter in VOWELS) == last_vowel:
            w = w // 6
        if pair[0] == pair[1] == letter:
            w = 0
        weights.append(w * scale // 100)
    return weights


def counted(table):
    """Counts of the corpus: pair -> letter -> count."""
    counts = {}
    for word in WORDS:
        for pair, letter in table(word):
            counts.setdefault(pair, {}).setdefault(letter, 0)
            counts[pair][letter] += 1
    return counts


def next_pairs(word):
    return [(word[i - 2:i], word[i]) for i in range(2, len(word) - 1)]


def last_pairs(word):
    return [(word[-3:-1], word[-1])] if len(word) >= 3 else []


def fitted_map(counts, size, must, telling):
    keys = set(must) | set(telling)
    by_use = sorted(counts, key=lambda p: (-sum(counts[p].values()), p))
    for pair in by_use:
        if len(keys) >= size:
            break
        keys.add(pair)
    plausible = [a + b for a in LETTERS for b in LETTERS if (a in VOWELS) != (b in VOWELS)]
    RNG.shuffle(plausible)
    rest = [a + b for a in LETTERS for b in LETTERS]
    RNG.shuffle(rest)
    for pair in plausible + rest:
        if len(keys) >= size:
            break
        keys.add(pair)
    assert len(keys) == size, (len(keys), size)
    table = {}
    for pair in sorted(keys):
        if pair in telling:
            table[pair] = [telling[pair].get(letter, 0) for letter in LETTERS]
            continue
        weights = model_weights(pair, 10 + RNG.randint(0, 40))
        for letter, count in counts.get(pair, {}).items():
            weights[LETTERS.index(letter)] += 40 * count
        if not any(weights):
            weights[LETTERS.index(RNG.choice(VOWELS))] = 1
        table[pair] = weights
    return table


def start_table():
    counts = {}
    for word in WORDS:
        if len(word) >= 3:
            counts[word[:2]] = counts.get(word[:2], 0) + 1
    pairs = set(START_TELLING) | {p for p in counts if p <= "zu"}
    # Too many: the least used go first, as long as every letter still begins a pair.
    for pair in sorted(pairs, key=lambda p: (counts.get(p, 0), p)):
        if len(pairs) <= 285:
            break
        if pair in START_TELLING or sum(1 for q in pairs if q[0] == pair[0]) == 1:
            continue
        pairs.discard(pair)
    extra = [a + b for a in LETTERS for b in LETTERS if (a in VOWELS) != (b in VOWELS) and a + b <= "zu"]
    RNG.shuffle(extra)
    clusters = ("bl br ch cl cr dr fl fr gl gn gr kn ph pl pr ps sc sh sk sl sm sn sp st sw th tr tw wh wr "
                "ai au ea ee ei eu ie oa oi oo ou ui").split()
    rest = [a + b for a in LETTERS for b in LETTERS if a + b <= "zu" and a != "q" and a != b]
    RNG.shuffle(rest)
    for pair in clusters + extra + rest:
        if len(pairs) >= 285:
            break
        pairs.add(pair)
    pairs = sorted(pairs)
    for letter in LETTERS:
        if not any(p[0] == letter for p in pairs):
            raise SystemExit("no start pair for " + letter)
    assert len(pairs) == 285 and pairs[0] == "aa" and pairs[-1] == "zu", (len(pairs), pairs[:3], pairs[-3:])
    weights = {}
    for pair in pairs:
        if pair in START_TELLING:
            weights[pair] = START_TELLING[pair]
        else:
            weights[pair] = min(1500, 20 + 55 * counts.get(pair, 0) + RNG.randint(0, 120))
    free = [p for p in pairs if p not in START_TELLING]
    # Fit the sum by spreading the difference over the free pairs, one unit at a time.
    difference = START_SUM - sum(weights.values())
    step = 1 if difference > 0 else -1
    i = 0
    while difference != 0:
        pair = free[i % len(free)]
        if (step > 0 and weights[pair] < 1700) or (step < 0 and weights[pair] > 1):
            weights[pair] += step
            difference -= step
        i += 1
    assert sum(weights.values()) == START_SUM
    assert max(weights, key=weights.get) == "co" and list(weights.values()).count(1897) == 1
    return [(p, weights[p]) for p in pairs]


def cpp_strings(name, values, per_line=8):
    lines = ["const char *const %s[%d] = {" % (name, len(values))]
    for i in range(0, len(values), per_line):
        lines.append("    " + " ".join('"%s",' % v for v in values[i:i + per_line]))
    lines.append("};")
    return "\n".join(lines)


def cpp_pair_table(name, table):
    lines = ["const LetterPairWeights %s[%d] = {" % (name, len(table))]
    for pair in sorted(table):
        lines.append('    {"%s", {%s}},' % (pair, ", ".join(str(w) for w in table[pair])))
    lines.append("};")
    return "\n".join(lines)


def main():
    first = name_list(FIRST_CORE, 1928, ["Aaliyah", "Aaron", "Abagail"], ["Zoe", "Zoey", "Zoie"], FIRST_ENDINGS, 11)
    last = name_list(LAST_CORE, 1000, ["Abbott", "Acevedo", "Acosta"], ["Zhang", "Zimmerman", "Zuniga"],
                     LAST_ENDINGS, 11)
    cities = city_list()
    assert len(STATES) == 50 and STATES == sorted(STATES)
    start = start_table()
    start_pairs = [p for p, _ in start]
    next_table = fitted_map(counted(next_pairs), 561, start_pairs, NEXT_TELLING)
    last_table = fitted_map(counted(last_pairs), 392, [], LAST_TELLING)
    assert all(p in next_table for p in start_pairs)
    assert all(any(w) for w in next_table.values()) and all(any(w) for w in last_table.values())

    out = ["// Generated by scripts/generate_data_gen_tables.py; do not edit.",
           "#include \"reader/data_gen_tables.hpp\"", "", "namespace Vantrel::Reader {", "",
           cpp_strings("first_names", first), "", cpp_strings("last_names", last), "",
           cpp_strings("city_names", cities), "", cpp_strings("state_codes", STATES, 10), "",
           cpp_strings("word_start_bigrams", start_pairs, 12), "",
           "const std::uint32_t word_start_weights[%d] = {" % len(start)]
    for i in range(0, len(start), 12):
        out.append("    " + " ".join("%d," % w for _, w in start[i:i + 12]))
    out += ["};", "", cpp_pair_table("word_next_letter_table", next_table), "",
            cpp_pair_table("word_last_letter_table", last_table), "", "} // namespace Vantrel::Reader", ""]
    path = os.path.join("reader", "data_gen_tables.cpp")
    with open(path, "w") as f:
        f.write("\n".join(out))
    print("wrote", path)


if __name__ == "__main__":
    main()
