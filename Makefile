# Shortcuts for a machine that already has make; the scripts do the work.
.PHONY: run test clean
run:
	./scripts/play.sh
test:
	./scripts/test.sh
clean:
	rm -rf build build-asan
