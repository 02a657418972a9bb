//Maya ASCII 2019 scene
//Name: damaged.ma
requires maya "2019";
createNode transform -n "fromDamagedFile";
	setAttr ".t" -type "double3" 1 2 3;
createNode transform -n "alsoFromDamagedFile" -p "fromDamagedFile";
	setAttr ".t" -type "double3" 1 2 "three
