From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Message-ID: <6644.1798190901@vm>
Subject: [cm10] mpack test

This is a MIME encoded message.  Decode it with "munpack"
or any other MIME reading software.  Mpack/munpack is available
via anonymous FTP in ftp.andrew.cmu.edu:pub/mpack/
 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: my report.pdf                                     
 
begin 644 my_repor.pdf
M[8Y<O[]DG\-*2J8[T5EGN,:]]C]9.FITB2F]1L63:;A?+NIF`_H3:G+N@WT=
M:O8WD.*]M9'J?5-,M%H\7SR:>WC?G.6_2/8ICC*_9%2W#UWLR;)BU+4:E[@H
MB#&(A"P&M?BCE30E!]W"Q`6J_A:S$[O@ZC0/(U$/?^(^M`H*:*\!+Q&'1J?1
M3DT02$U67-4!7L]#403N<1*VMJ\5/PYYW*_;D\3*QJ`N7I9T_^?ZY@0E/<"W
M'1$/LPXR@3K?J$G%TLO?4@7Z_:%X)^"^,,X,4[9T,A7`&(N_H29IE<>/!]<]
M)#:G;JD2AR842H>!Z)XK,5FQ+F>O4P=UT8$:X<@LX@_;M@'[>`+JM6-%XX7[
M_A`NAS32V)XJD3WDOV6G.*KZZ:R47P2_FND&09^<ZZ0N_74;<WVRQREZ)E0I
M1QNP*6Z.>K"B_LJP*3KYS&`9MRFF/V\6PD"">L3&\YN8TZ*S%5E`.T;@['!T
M`J-1A,9<5YE:Y#&6.!/#_(O(5848FN&#-/J`R/DO2<K4R%6B.";FSAJV]61D
MMQI]'U.X[BZB?^X,@#H0)80NTD191W!&NC1.VDH)N_C:$)BR;DT4@)LKIQH'
MX@X!]IW?C+7^YI&BUSA(&2E&TT_K')X@04^.N9X^26LON$FUD)9.49N93[W`
M.D(%2CB6LO[CTI[;Z2)\"*G#.O\MT;LI9/6Y5@!G0V`FM!9L3^;[XR"%#3E#
M.I+J63Z?V5(1+WE#;K>OE6U<T^\-'RJ9SI?1C")A2).G4/A'I+H\VP;.WC55
M]=X[OE#+G"AT8TZ2XB=MY2.R6#LYSG#FH;#Y-C!S`N0J+##T*[;@?P7:4'FY
M;;F&(`;VSE4_[AI@Z`$8#TP@"*]`S(0XWB/$WW+M);DCM\A[$WSI'&8D:VXB
M1LJ(6<Z.(5<.OVWE`EQQ(*%[>'BX[S3LXYC#@N8#[:<X7X%?$PI6N#!(&5DK
M7W6R3O>GB+/VBVG"3"4N&5:]HT=:];`/9ANIP</TN-__H7."D&Y?\`&'1?AU
C,=WH(ILI?7@UZ5)J])K#70V_K.E7JJA9JY+1^$DL?FF#>D@`
`
end
