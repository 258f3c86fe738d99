"""3,412 cards of the kind a phone exports, the same every time (a seeded
generator): a name, a home address, a phone, an e-mail, a birthday, a note
and categories, 240 bytes or so each; with `uids`, a UID first as well.
The contacts and sync benchmarks both read them.

  phone_cards.py FILE          writes them without UIDs"""
import random
import sys
import uuid

COUNT = 3412


def write_phone_cards(path, uids=False, count=COUNT):
    rnd = random.Random(3412)
    first = ["James", "Mary", "John", "Patricia", "Robert", "Jennifer", "Michael", "Linda", "William", "Élodie",
             "David", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas", "Sarah", "Charles", "Zoë"]
    last = ["Smith", "Johnson", "Williams", "Brown", "Jones", "García", "Miller", "Davis", "Rodríguez", "Martinez",
            "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor", "Moore", "Jackson", "Martin"]
    streets = ["Main St", "Oak Ave", "Maple Dr", "Cedar Ln", "Elm St", "Pine Rd", "Washington Blvd", "Lake View Ct"]
    cities = [("Springfield", "IL", "62704"), ("Portland", "OR", "97201"), ("Austin", "TX", "78701"),
              ("Boston", "MA", "02108"), ("Denver", "CO", "80202"), ("Madison", "WI", "53703")]
    groups = ["Family", "Friends", "Work", "Club"]
    with open(path, "w", encoding="utf-8", newline="") as f:
        for i in range(count):
            g, l = rnd.choice(first), rnd.choice(last)
            city, state, zip_code = rnd.choice(cities)
            f.write("BEGIN:VCARD\r\nVERSION:3.0\r\n")
            if uids:
                f.write(f"UID:{uuid.UUID(int=rnd.getrandbits(128))}\r\n")
            f.write(f"N:{l};{g};;;\r\nFN:{g} {l}\r\n")
            f.write(f"ADR;TYPE=HOME:;;{rnd.randint(1, 9999)} {rnd.choice(streets)};{city};{state};{zip_code};\r\n")
            f.write(f"TEL;TYPE=HOME,VOICE:({rnd.randint(200, 999)}) 555-{rnd.randint(0, 9999):04d}\r\n")
            f.write(f"EMAIL:{g[0].lower()}{l.lower()}{i}@example.com\r\n")
            f.write(f"BDAY:{rnd.randint(1940, 2005)}-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d}\r\n")
            f.write(f"NOTE:Met at the {rnd.choice(['conference', 'school', 'office'])}\\, {rnd.randint(1990, 2024)}\r\n")
            f.write(f"CATEGORIES:{','.join(rnd.sample(groups, rnd.randint(1, 2)))}\r\n")
            f.write("END:VCARD\r\n")


if __name__ == "__main__":
    write_phone_cards(sys.argv[1])
