// Validates CycloneDX JSON files against CycloneDX's published JSON schema
// of the version each names (strict: no properties the schema lacks).
// Usage: node validate.js FILE...; exit status 1 when one is not valid.
'use strict'
const fs = require('fs')
const CDX = require('@cyclonedx/cyclonedx-library')

async function validate (file) {
  const text = fs.readFileSync(file, 'utf8')
  const version = JSON.parse(text).specVersion
  if (!Object.values(CDX.Spec.Version).includes(version)) {
    return `specVersion ${JSON.stringify(version)} is no CycloneDX version`
  }
  const errors = await new CDX.Validation.JsonStrictValidator(version).validate(text)
  return errors === null ? null : JSON.stringify(errors, null, 2)
}

(async () => {
  let failed = false
  for (const file of process.argv.slice(2)) {
    const problem = await validate(file)
    if (problem !== null) {
      failed = true
      console.error(`${file}: not valid CycloneDX:\n${problem}`)
    } else {
      console.log(`${file}: valid CycloneDX ${JSON.parse(fs.readFileSync(file, 'utf8')).specVersion}`)
    }
  }
  process.exit(failed ? 1 : 0)
})().catch((e) => { console.error(e); process.exit(2) })
