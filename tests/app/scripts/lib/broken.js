var fine = 1;
throw new Error("broken on purpose");
