"""The winget and Scoop manifests of a release, read as winget and Scoop
read them, checked against their formats' published rules (winget's
manifest schemas 1.10.0, Scoop's app manifest schema: the field names,
the required fields, the types, patterns and lengths), then against the
release itself: every hash is its file's, every address the file's own
under the site's downloads/VERSION/, the codes those of the installer.
Then the same check must refuse copies with one fault each: an unquoted
date, a changed hash, an address of another release, a missing field, a
field the format does not have.
  /usr/bin/python3 packaging/check_manifests.py DOWNLOADS VERSION SITE_URL
(packaging/check-manifests runs it on a release's files).
"""

import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import yaml


class Fault(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Fault(message)


# winget's rules, as its schemas give them: each field a check of its
# value; the required fields.
IDENTIFIER = r'^[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}(\.[^\.\s\\/:\*\?"<>\|\x01-\x1f]{1,32}){1,7}$'
VERSION = r'^[^\\/:\*\?"<>\|\x01-\x1f]+$'
LOCALE = r'^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$'
URL = r'^([Hh][Tt][Tt][Pp][Ss]?)://.+$'
SHA256 = r'^[A-Fa-f0-9]{64}$'
OS_PART = r'(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])'
MANIFEST_VERSION = '^%s(\\.%s){2}$' % (OS_PART, OS_PART)
MINIMUM_OS = '^%s(\\.%s){0,3}$' % (OS_PART, OS_PART)


def text(pattern=None, least=1, most=None):
    def valid(value, where):
        # A YAML date or number is not a string: winget refuses it.
        check(type(value) is str, "%s is a %s, not a string" % (where, type(value).__name__))
        check(len(value) >= least, "%s is shorter than %d" % (where, least))
        check(most is None or len(value) <= most, "%s is longer than %s" % (where, most))
        check(pattern is None or re.search(pattern, value), "%s does not match %s" % (where, pattern))
    return valid


def one_of(*choices):
    def valid(value, where):
        check(value in choices, "%s is %r, not one of %s" % (where, value, choices))
    return valid


def const(expected):
    return one_of(expected)


def date(value, where):
    text()(value, where)
    try:
        datetime.date.fromisoformat(value)
    except ValueError:
        raise Fault("%s is not a date" % where)


def array(item, most, unique=True):
    def valid(value, where):
        check(type(value) is list, "%s is not a list" % where)
        check(len(value) <= most, "%s has more than %d items" % (where, most))
        check(not unique or len(set(map(repr, value))) == len(value), "%s repeats an item" % where)
        for i, v in enumerate(value):
            item(v, "%s[%d]" % (where, i))
    return valid


def record(fields, required=()):
    def valid(value, where):
        check(type(value) is dict, "%s is not a mapping" % where)
        for name in required:
            check(name in value, "%s lacks %s" % (where, name))
        for name, v in value.items():
            check(name in fields, "%s has %s, which the format does not" % (where, name))
            fields[name](v, "%s.%s" % (where, name))
    return valid


COMMON = {"PackageIdentifier": text(IDENTIFIER, 1, 128),
          "PackageVersion": text(VERSION, 1, 128),
          "ManifestVersion": text(MANIFEST_VERSION)}
TAG = text(None, 1, 40)
APPS_AND_FEATURES = record({
    "DisplayName": text(None, 1, 256), "Publisher": text(None, 1, 256),
    "DisplayVersion": text(None, 1, 128), "ProductCode": text(None, 1, 255),
    "UpgradeCode": text(None, 1, 255),
    "InstallerType": one_of("msix", "msi", "appx", "exe", "zip", "inno", "nullsoft",
                            "wix", "burn", "pwa", "portable", "advancedInstaller")})
INSTALLER = {
    "Architecture": one_of("x86", "x64", "arm", "arm64", "neutral"),
    "InstallerType": one_of("msix", "msi", "appx", "exe", "zip", "inno", "nullsoft",
                            "wix", "burn", "pwa", "portable", "advancedInstaller"),
    "NestedInstallerType": one_of("msix", "msi", "appx", "exe", "inno", "nullsoft",
                                  "wix", "burn", "portable", "advancedInstaller"),
    "NestedInstallerFiles": array(record(
        {"RelativeFilePath": text(None, 1, 512), "PortableCommandAlias": text(None, 1, 40)},
        ["RelativeFilePath"]), 1024, unique=False),
    "Scope": one_of("user", "machine"),
    "InstallerUrl": text(URL, 1, 2048),
    "InstallerSha256": text(SHA256),
    "UpgradeBehavior": one_of("install", "uninstallPrevious", "deny"),
    "ProductCode": text(None, 1, 255),
    "AppsAndFeaturesEntries": array(APPS_AND_FEATURES, 128),
    "Platform": array(one_of("Windows.Desktop", "Windows.Universal"), 2),
    "MinimumOSVersion": text(MINIMUM_OS),
    "ReleaseDate": date,
}
WINGET = {
    "version": record(dict(COMMON, DefaultLocale=text(LOCALE, 1, 20),
                           ManifestType=const("version")),
                      list(COMMON) + ["DefaultLocale", "ManifestType"]),
    "defaultLocale": record(dict(
        COMMON, PackageLocale=text(LOCALE, 1, 20), Publisher=text(None, 2, 256),
        PublisherUrl=text(URL, 1, 2048), PackageName=text(None, 2, 256),
        PackageUrl=text(URL, 1, 2048), License=text(None, 3, 512),
        ShortDescription=text(None, 3, 256), Description=text(None, 3, 10000),
        Moniker=TAG, Tags=array(TAG, 16), ManifestType=const("defaultLocale")),
        list(COMMON) + ["PackageLocale", "Publisher", "PackageName", "License",
                        "ShortDescription", "ManifestType"]),
    "installer": record(dict(
        COMMON, Installers=array(record(INSTALLER, ["Architecture", "InstallerUrl",
                                                     "InstallerSha256"]), 1024),
        ManifestType=const("installer"),
        **{k: INSTALLER[k] for k in ("Platform", "MinimumOSVersion", "ReleaseDate")}),
        list(COMMON) + ["Installers", "ManifestType"]),
}

# Scoop's, as its schema gives them, for the fields it knows.
SCOOP_HASH = r'^([a-fA-F0-9]{64}|(sha1|sha256|sha512|md5):([a-fA-F0-9]{32}|[a-fA-F0-9]{40}|[a-fA-F0-9]{64}|[a-fA-F0-9]{128}))$'
SCOOP = record({
    "version": text(r'^[\w\-.+_]+$'),
    "description": text(None, 0), "homepage": text(URL), "license": text(None, 1),
    "architecture": record({"64bit": record({
        # An address with no variable in it: those are autoupdate's.
        "url": text(r'^([Hh][Tt][Tt][Pp][Ss]?)://[^$]+$'), "hash": text(SCOOP_HASH),
        "extract_dir": text(None, 0), "bin": text(None, 1)})}),
    "bin": text(None, 1),
    "checkver": record({"url": text(URL), "jsonpath": text(r'^\$[.[].*$')}),
    "autoupdate": record({"architecture": record({"64bit": record({
        "url": text(URL), "extract_dir": text(None, 0),
        "hash": record({"url": text(r'^.*(\$url|\$baseurl).*$')})})})}),
}, ["version"])


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def msi_property(msi, name):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], check=True,
                           capture_output=True, text=True).stdout
    for line in table.splitlines():
        key, _, value = line.partition("\t")
        if key == name:
            return value
    raise Fault("%s has no property %s" % (msi, name))


def check_release(folder, version, site):
    prefix = "adivina-%s" % version
    name = "%s-windows-x86_64" % prefix
    address = "%sdownloads/%s/" % (site, version)
    # Read as winget reads them: YAML, each file a manifest.
    manifests = {}
    for kind, suffix in (("version", ".yaml"), ("installer", ".installer.yaml"),
                         ("defaultLocale", ".locale.en-US.yaml")):
        path = os.path.join(folder, prefix + "-winget" + suffix)
        with open(path, encoding="utf-8") as f:
            manifest = yaml.safe_load(f)
        WINGET[kind](manifest, os.path.basename(path))
        check(manifest["ManifestType"] == kind and manifest["ManifestVersion"] == "1.10.0",
              "%s is not a %s manifest of format 1.10.0" % (path, kind))
        check(manifest["PackageVersion"] == version, "%s is for %s" % (path, manifest["PackageVersion"]))
        manifests[kind] = manifest
    check(len({m["PackageIdentifier"] for m in manifests.values()}) == 1,
          "the winget manifests name different packages")
    check(manifests["version"]["DefaultLocale"] == manifests["defaultLocale"]["PackageLocale"] == "en-US",
          "the default locale is not the locale manifest's")

    def released(url):
        check(url.startswith(address), "%s is not under %s" % (url, address))
        path = os.path.join(folder, url[len(address):])
        check("/" not in url[len(address):] and os.path.isfile(path),
              "%s names no file of the release" % url)
        return path

    msi = os.path.join(folder, name + ".msi")
    installers = {i.get("InstallerType"): i for i in manifests["installer"]["Installers"]}
    check(sorted(installers) == ["wix", "zip"], "the installers are %s" % sorted(installers))
    for installer in installers.values():
        path = released(installer["InstallerUrl"])
        check(installer["InstallerSha256"].lower() == sha256(path),
              "%s's InstallerSha256 is not its file's" % installer["InstallerUrl"])
    wix = installers["wix"]
    check(wix["InstallerUrl"] == address + name + ".msi", "the wix installer is not the MSI")
    entry, = wix["AppsAndFeaturesEntries"]
    for field, value in (("ProductCode", msi_property(msi, "ProductCode")),
                         ("UpgradeCode", msi_property(msi, "UpgradeCode").upper()),
                         ("DisplayVersion", version),
                         ("Publisher", msi_property(msi, "Manufacturer"))):
        check(entry[field] == value, "the MSI's %s is %s, not %s" % (field, value, entry[field]))
    check(wix["ProductCode"] == entry["ProductCode"], "the wix installer's two product codes differ")
    archive = installers["zip"]
    check(archive["InstallerUrl"] == address + name + ".zip", "the zip installer is not the zip")
    check(archive["NestedInstallerType"] == "portable", "the zip holds no portable program")
    nested, = archive["NestedInstallerFiles"]
    with zipfile.ZipFile(os.path.join(folder, name + ".zip")) as z:
        members = set(z.namelist())
    check(nested["RelativeFilePath"].replace("\\", "/") in members,
          "the zip holds no %s" % nested["RelativeFilePath"])
    check(nested["PortableCommandAlias"] == "adivina", "the command alias is not adivina")

    # Read as Scoop reads it: JSON.
    path = os.path.join(folder, prefix + "-scoop.json")
    with open(path, encoding="utf-8") as f:
        scoop = json.load(f)
    SCOOP(scoop, os.path.basename(path))
    check(scoop["version"] == version, "Scoop's manifest is for %s" % scoop["version"])
    check(scoop["homepage"] == site, "Scoop's homepage is not the site")
    x64 = scoop["architecture"]["64bit"]
    zip_path = released(x64["url"])
    check(x64["url"] == address + name + ".zip", "Scoop's url is not the zip")
    check(x64["hash"].lower() == sha256(zip_path), "Scoop's hash is not the zip's")
    check(x64["extract_dir"] + "/" + scoop["bin"] in members,
          "the zip holds no %s/%s" % (x64["extract_dir"], scoop["bin"]))
    # The next release found in the newest manifest, which the site keeps
    # as downloads/adivina.json, and its files where this one's are.
    check(scoop["checkver"] == {"url": site + "downloads/adivina.json", "jsonpath": "$.version"},
          "checkver does not read the version of the site's downloads/adivina.json")
    later = scoop["autoupdate"]["architecture"]["64bit"]
    url = later["url"].replace("$version", version)
    check(url == x64["url"], "autoupdate's url for %s is %s" % (version, url))
    check(later["extract_dir"].replace("$version", version) == x64["extract_dir"],
          "autoupdate's extract_dir for %s is not this one's" % version)
    sums = later["hash"]["url"].replace("$baseurl", url.rsplit("/", 1)[0]).replace("$version", version)
    sums_path = released(sums)
    with open(sums_path, encoding="utf-8") as f:
        check("%s  %s.zip\n" % (sha256(zip_path), name) in f.read(),
              "%s does not give the zip's hash" % sums)

    # Release files, all of them listed.
    with open(os.path.join(folder, prefix + "-SHA256SUMS"), encoding="utf-8") as f:
        listed = f.read()
    for kind in ("-winget.yaml", "-winget.installer.yaml", "-winget.locale.en-US.yaml", "-scoop.json"):
        path = os.path.join(folder, prefix + kind)
        check("%s  %s\n" % (sha256(path), prefix + kind) in listed,
              "the checksum list does not list %s as it is" % (prefix + kind))


# One fault each, in a copy of the release's files: the file, the text
# it holds and what takes its place.
def faults(version):
    winget = "adivina-%s-winget" % version
    date = re.compile(r'ReleaseDate: "([0-9-]+)"')
    return [
        ("an unquoted date", winget + ".installer.yaml", lambda t: date.sub(r"ReleaseDate: \1", t)),
        ("a changed hash", winget + ".installer.yaml",
         lambda t: re.sub(r"(InstallerSha256: )[0-9A-F]", r"\g<1>0", t, 1) if "InstallerSha256: 0" not in t
         else re.sub(r"(InstallerSha256: )[0-9A-F]", r"\g<1>1", t, 1)),
        ("another release's address", "adivina-%s-scoop.json" % version,
         lambda t: t.replace("/downloads/%s/" % version, "/downloads/0.0.1/", 1)),
        ("a missing field", winget + ".locale.en-US.yaml",
         lambda t: re.sub(r"\nShortDescription: [^\n]*", "", t)),
        ("a field the format does not have", winget + ".yaml",
         lambda t: t.replace("DefaultLocale:", "Homepage: \"x\"\nDefaultLocale:")),
        ("Scoop's hash changed", "adivina-%s-scoop.json" % version,
         lambda t: re.sub(r'("hash": ")[0-9a-f]', lambda m: m.group(1) + ("1" if m.group(0)[-1] == "0" else "0"), t, 1)),
    ]


def main(folder, version, site):
    check_release(folder, version, site)
    with tempfile.TemporaryDirectory() as scratch:
        for what, name, change in faults(version):
            copy = os.path.join(scratch, what.replace(" ", "-"))
            shutil.copytree(folder, copy)
            path = os.path.join(copy, name)
            with open(path, encoding="utf-8") as f:
                before = f.read()
            after = change(before)
            check(after != before, "the fault %s changed nothing in %s" % (what, name))
            with open(path, "w", encoding="utf-8") as f:
                f.write(after)
            try:
                check_release(copy, version, site)
            except Fault as fault:
                print("refused, with %s: %s" % (what, fault))
            else:
                raise Fault("the check passed the manifests with %s" % what)
            shutil.rmtree(copy)


if __name__ == "__main__":
    try:
        main(*sys.argv[1:4])
    except Fault as fault:
        sys.exit("the manifests: %s" % fault)
