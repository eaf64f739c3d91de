# What .ci/run runs: the steps that pass the project on every tested Debian release, and what
# each step needs done before it. GNU make runs the steps (make -j, so as many at once as .ci/run
# says, each as soon as what it needs is done; --output-sync, so each step's output is printed
# whole once it ends; --keep-going, so a failure stops only the steps that need the failed one).
#
# On each release R (RELEASES, in their order in Debian), where P is the release before it:
#
#   R.package  the package built on R as Debian's build daemons build it, with its tests
#              (scripts/test-on R --only package, through scripts/build-as-buildd), into OUT/R
#   R.tests    in fresh systems of R, the test suite, taking R.package's build for the plain
#              build's tests and as the package test's first build (scripts/test --package),
#              and beside it the autopkgtest of R.package installed, after P.package installed
#              alone (the upgrade path): scripts/test-on R --only tests
#
# and for a 32-bit architecture that Debian's build daemons still build, where this machine runs
# its programs (I386 names the release, trixie; empty where it does not):
#
#   trixie-i386.package  the package built on Debian 13 for i386 as its build daemons build it,
#                        with its tests, and checked by lintian
#
#   R.package ──> R.tests <── P.package
#
#   make -f .ci/plan.mk RELEASES="bookworm trixie forky" I386=trixie OUT=build/ci [plan|steps|all]

SHELL := /bin/bash
OUT ?= build/ci
RESULTS := $(OUT)/results
step = scripts/lib/ci-step $(RESULTS) $@

# The release before $1 in RELEASES, or nothing for the first: from the pairs a:- b:a c:b.
previous = $(filter-out -,$(patsubst $1:%,%,$(filter $1:%,$(join $(RELEASES),$(addprefix :,- $(RELEASES))))))
arch := $(shell dpkg --print-architecture)

define release_steps
$1.package:
	@$$(step) scripts/test-on $1 --only package --output-dir $(OUT)/$1
$1.tests: $1.package $(if $(call previous,$1),$(call previous,$1).package)
	@$$(step) scripts/test-on $1 --only tests --output-dir $(OUT)/$1 $(if $(call previous,$1),--upgrade-from $(OUT)/$(call previous,$1)/quillpress_*_$(arch).deb)
PLAN += "$1.package" "$1.tests, after $1.package$(if $(call previous,$1) , and $(call previous,$1).package)"
endef
$(foreach release,$(RELEASES),$(eval $(call release_steps,$(release))))

ifneq ($(I386),)
$(I386)-i386.package:
	@$(step) scripts/test-on $(I386) --arch i386 --only package --output-dir $(OUT)/$(I386)-i386
PLAN += "$(I386)-i386.package"
endif

# Every release's package first, as each one's tests wait for it, then their tests, then i386's.
STEPS := $(RELEASES:=.package) $(RELEASES:=.tests) $(I386:=-i386.package)
all: $(STEPS)
plan:
	@printf '  %s\n' $(PLAN)
steps:
	@printf '%s\n' $(STEPS)
.PHONY: all plan steps $(STEPS)
.DEFAULT_GOAL := all
