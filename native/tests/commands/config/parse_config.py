#!/usr/bin/env python3
"""Reads a configuration file as its program would and prints it as JSON, for the tests.

parse_config.py toml FILE   Python's TOML reader (the agents' format)
parse_config.py ini FILE    configparser, as pip reads pip.ini
A file that does not parse: exit status 1, the reader's message on standard error.
"""
import configparser
import json
import sys
import tomllib


def main():
    kind, path = sys.argv[1], sys.argv[2]
    try:
        if kind == "toml":
            with open(path, "rb") as file:
                data = tomllib.load(file)
        else:
            parser = configparser.RawConfigParser()
            with open(path, encoding="utf-8") as file:
                parser.read_file(file)
            data = {name: dict(parser.items(name)) for name in parser.sections()}
    except Exception as error:  # every reader's failure is the answer
        print(f"{type(error).__name__}: {error}", file=sys.stderr)
        sys.exit(1)
    print(json.dumps(data, default=str))


main()
