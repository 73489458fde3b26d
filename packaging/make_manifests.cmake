# The manifests that winget and Scoop install the Windows release from,
# as release files beside the zip and the installer they name, each with
# their SHA-256 and their addresses on the game's site, under
# downloads/VERSION/. The maintainer submits them (CONTRIBUTING.md, Making
# a release) under the names winget's community repository and a Scoop
# bucket want, which are not a release's.
#   adivina-VERSION-winget.yaml                 winget's version manifest,
#   adivina-VERSION-winget.installer.yaml       its installers: the zip, a
#                                               portable program, and the
#                                               installer, with its codes
#   adivina-VERSION-winget.locale.en-US.yaml    its default locale
#   adivina-VERSION-scoop.json                  Scoop's app manifest
# in winget's manifest format 1.10.0 and Scoop's app manifest.
#   windows_manifests()  in make_dist.cmake, once the zip and the
#                        installer are in downloads/

# A YAML scalar in double quotes, so that no value is read as a number or
# a date (an unquoted 2027-01-02 is a date, which winget refuses).
function(yaml_string var value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${var} "\"${value}\"" PARENT_SCOPE)
endfunction()

# The same in JSON, which escapes the same two characters.
function(json_string var value)
  yaml_string(quoted "${value}")
  set(${var} "${quoted}" PARENT_SCOPE)
endfunction()

function(windows_manifests)
  set(name adivina-${VERSION}-windows-x86_64)
  set(address ${site_url}downloads/${VERSION})
  file(SHA256 ${downloads}/${name}.zip zip_hash)
  file(SHA256 ${downloads}/${name}.msi msi_hash)
  # winget's manifests give them in capitals, as its own tools write them.
  string(TOUPPER ${zip_hash} zip_sha256)
  string(TOUPPER ${msi_hash} msi_sha256)
  adivina_msi_product_code(product_code)
  string(REGEX REPLACE " <.*>$" "" publisher "${maintainer}")
  # The release's day, from its time stamp.
  string(TIMESTAMP release_date "%Y-%m-%d" UTC)

  # winget's package identifier, Publisher.Package: the last two parts of
  # the AppStream id, the name of the one who publishes and the game's.
  # (The id holds no character that winget's identifiers may not.)
  string(REGEX REPLACE "^.*\\.([^.]+)\\.([^.]+)$" "\\1;\\2" parts ${app_id})
  foreach(part IN LISTS parts)
    string(LENGTH "${part}" length)
    if(length GREATER 32)
      message(FATAL_ERROR "winget's identifier, from ADIVINA_APP_ID's last "
        "two parts, may have at most 32 characters in each, not ${part}.")
    endif()
  endforeach()
  list(JOIN parts . identifier)

  foreach(value publisher site_url release_date product_code VERSION)
    yaml_string(${value}_yaml "${${value}}")
  endforeach()
  set(head "PackageIdentifier: ${identifier}\nPackageVersion: ${VERSION_yaml}\n")
  set(tail "ManifestVersion: 1.10.0\n")
  set(schema "# yaml-language-server: $schema=https://aka.ms/winget-manifest")
  set(winget ${downloads}/adivina-${VERSION}-winget)

  file(WRITE ${winget}.yaml "${schema}.version.1.10.0.schema.json\n"
    "${head}DefaultLocale: en-US\nManifestType: version\n${tail}")

  yaml_string(zip_url ${address}/${name}.zip)
  yaml_string(msi_url ${address}/${name}.msi)
  yaml_string(nested "${name}\\adivina.exe")
  yaml_string(upgrade_code "{${ADIVINA_UPGRADE_CODE}}")
  yaml_string(product_code_yaml "{${product_code}}")
  file(WRITE ${winget}.installer.yaml
    "${schema}.installer.1.10.0.schema.json\n${head}"
    "Platform:\n- Windows.Desktop\n"
    "MinimumOSVersion: 10.0.0.0\n"
    "ReleaseDate: ${release_date_yaml}\n"
    "Installers:\n"
    "- Architecture: x64\n"
    "  InstallerType: wix\n"
    "  Scope: machine\n"
    "  InstallerUrl: ${msi_url}\n"
    "  InstallerSha256: ${msi_sha256}\n"
    "  UpgradeBehavior: install\n"
    "  ProductCode: ${product_code_yaml}\n"
    "  AppsAndFeaturesEntries:\n"
    "  - DisplayName: adivina\n"
    "    Publisher: ${publisher_yaml}\n"
    "    DisplayVersion: ${VERSION_yaml}\n"
    "    ProductCode: ${product_code_yaml}\n"
    "    UpgradeCode: ${upgrade_code}\n"
    "- Architecture: x64\n"
    "  InstallerType: zip\n"
    "  NestedInstallerType: portable\n"
    "  NestedInstallerFiles:\n"
    "  - RelativeFilePath: ${nested}\n"
    "    PortableCommandAlias: adivina\n"
    "  InstallerUrl: ${zip_url}\n"
    "  InstallerSha256: ${zip_sha256}\n"
    "ManifestType: installer\n${tail}")

  file(WRITE ${winget}.locale.en-US.yaml
    "${schema}.defaultLocale.1.10.0.schema.json\n${head}"
    "PackageLocale: en-US\n"
    "Publisher: ${publisher_yaml}\n"
    "PublisherUrl: ${site_url_yaml}\n"
    "PackageName: adivina\n"
    "PackageUrl: ${site_url_yaml}\n"
    "License: \"MIT; the runtime libraries built into adivina.exe under their own licences, in its licenses folder\"\n"
    "ShortDescription: \"Guess the number from 1 to 1000, a console game in Spanish\"\n"
    "Description: \"The program thinks of a whole number from 1 to 1000 and the player guesses it, helped by hints that it is too low or too high, round after round. All texts of the game are in Spanish; it plays in a console window.\"\n"
    "Moniker: adivina\n"
    "Tags:\n- game\n- console\n- spanish\n"
    "ManifestType: defaultLocale\n${tail}")

  # Scoop finds a next release in the newest one's manifest, which the site
  # keeps as downloads/adivina.json (site/make-site), and its checksum in
  # that release's checksum list.
  foreach(value VERSION site_url)
    json_string(${value}_json "${${value}}")
  endforeach()
  json_string(url ${address}/${name}.zip)
  json_string(check_url ${site_url}downloads/adivina.json)
  json_string(next_url "${site_url}downloads/$version/adivina-$version-windows-x86_64.zip")
  file(WRITE ${downloads}/adivina-${VERSION}-scoop.json "{\n"
    "    \"version\": ${VERSION_json},\n"
    "    \"description\": \"Guess the number from 1 to 1000, a console game in Spanish\",\n"
    "    \"homepage\": ${site_url_json},\n"
    "    \"license\": \"MIT\",\n"
    "    \"architecture\": {\n"
    "        \"64bit\": {\n"
    "            \"url\": ${url},\n"
    "            \"hash\": \"${zip_hash}\",\n"
    "            \"extract_dir\": \"${name}\"\n"
    "        }\n"
    "    },\n"
    "    \"bin\": \"adivina.exe\",\n"
    "    \"checkver\": {\n"
    "        \"url\": ${check_url},\n"
    "        \"jsonpath\": \"$.version\"\n"
    "    },\n"
    "    \"autoupdate\": {\n"
    "        \"architecture\": {\n"
    "            \"64bit\": {\n"
    "                \"url\": ${next_url},\n"
    "                \"hash\": {\n"
    "                    \"url\": \"$baseurl/adivina-$version-SHA256SUMS\"\n"
    "                },\n"
    "                \"extract_dir\": \"adivina-$version-windows-x86_64\"\n"
    "            }\n"
    "        }\n"
    "    }\n"
    "}\n")
endfunction()
